#include "output/OutputTarget.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "output/OutputError.h"
#include "output/Protocols.h"

namespace torvane {
namespace {

TFailure BadUrl(std::string reason) {
    return {TOutputErrc::BadUrl, "", std::move(reason)};
}

// from_chars must consume the whole text, so '12x', '' and '+1' fail, as does a value outside
// low..high; value is left untouched on failure.
bool ParseInt(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(separator, from);
        // Every separator yields a part, so 'a,,b' gives three parts and an empty text gives one
        // empty part.
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

bool ParseOrder(std::string_view text, std::array<uint8_t, 3>& order) {
    if (text.size() != 3) return false;
    bool seen[3] = {false, false, false};
    for (int c = 0; c < 3; ++c) {
        // OR with 0x20 lower-cases ASCII letters, so 'GRB' reads like 'grb'; order[c] holds the
        // colour index (0 red, 1 green, 2 blue) for output position c, so grb gives 1,0,2.
        const char letter = static_cast<char>(text[c] | 0x20);
        const size_t colour = std::string_view("rgb").find(letter);
        // Repeated colours such as 'rrg' fail through seen.
        if (colour == std::string_view::npos || seen[colour]) return false;
        seen[colour] = true;
        order[c] = static_cast<uint8_t>(colour);
    }
    return true;
}

bool ParseWiring(std::string_view text, TPixelMapConfig& map) {
    const bool serpentine = text.starts_with("serpentine-");
    // 11 is the length of 'serpentine-'.
    if (serpentine) text.remove_prefix(11);
    if (text != "rows" && text != "columns") return false;
    map.Wiring = text == "rows" ? TWiring::Rows : TWiring::Columns;
    map.Serpentine = serpentine;
    return true;
}

bool ParseCorner(std::string_view text, TCorner& corner) {
    for (TCorner c :
         {TCorner::TopLeft, TCorner::TopRight, TCorner::BottomLeft, TCorner::BottomRight}) {
        // Matches the same text that CornerText writes, so Url and this parser agree.
        if (text == CornerText(c)) {
            corner = c;
            return true;
        }
    }
    return false;
}

bool ParseLevels(std::string_view text, std::array<uint8_t, 4>& levels) {
    const auto parts = Split(text, ',');
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (!ParseInt(parts[i], 0, 255, value)) return false;
        levels[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// %XX escapes (a source name may hold spaces); false on a broken escape.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int value = 0;
        // An escape needs two characters after the percent sign, so a trailing '%4' fails here.
        if (i + 2 >= text.size()) return false;
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3) return false;
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

std::string Escape(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Unreserved URL characters stay as they are; every other byte, a space included, becomes
        // %XX in upper-case hex, which Unescape reads back.
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

// info.Settings is a space-separated list of the protocol's extra keys.
bool IsSetting(std::string_view settings, std::string_view key) {
    for (std::string_view word : Split(settings, ' '))
        if (word == key) return true;
    return false;
}

// The protocol's own settings; false when key is none of them (error says so when the value is
// bad).
bool ParseProtocolSetting(const TProtocolInfo& info, std::string_view key, std::string_view value,
                          TOutputTarget& target, bool& good) {
    if (!IsSetting(info.Settings, key)) return false;
    if (key == "sync") {
        // 'off' stores SyncOff; any other value must be a universe 1..SacnLastUniverse, which
        // ParseInt writes into Sync only when valid.
        good = value == "off" ? (target.Sync = TOutputTarget::SyncOff, true)
                              : ParseInt(value, 1, TOutputTarget::SacnLastUniverse, target.Sync);
    } else if (key == "priority") {
        // The range 0..200 is the one sACN allows for priority.
        good = ParseInt(value, 0, 200, target.Priority);
    } else if (key == "name") {
        std::string name;
        // The name is unescaped before the checks, so the 63-byte limit counts decoded bytes and
        // an escaped NUL such as %00 is refused.
        good = Unescape(value, name) && !name.empty() && name.size() <= 63 &&
               name.find('\0') == std::string::npos;
        if (good) target.SourceName = name;
    } else if (key == "iface") {
        // Interface names are 1..15 characters of letters, digits, '-', '_', '.' and '@'.
        good = !value.empty() && value.size() < 16 &&
               std::all_of(value.begin(), value.end(), [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                          c == '.' || c == '@';
               });
        if (good) target.Interface = std::string(value);
    } else if (key == "ttl") {
        good = ParseInt(value, 1, 255, target.Ttl);
    } else if (key == "resend") {
        good = value == "tick" || value == "change";
        target.ResendTick = value == "tick";
    }
    // Returning true means the key was handled even when good came out false; the caller then
    // reports the bad value.
    return true;
}

TResult<void> ParseQuery(std::string_view query, const TProtocolInfo& info, TOutputTarget& target) {
    TPixelMapConfig& map = target.Map;
    if (query.empty()) return {};
    for (std::string_view pair : Split(query, '&')) {
        const size_t equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        // A pair with no '=' leaves good false, so a known key without a value is reported as a
        // bad value, not an unknown key.
        bool good = equals != std::string_view::npos;
        if (key == "order") {
            good = good && ParseOrder(value, map.Order);
        } else if (key == "wiring") {
            good = good && ParseWiring(value, map);
        } else if (key == "start") {
            good = good && ParseCorner(value, map.Start);
        } else if (key == "limit") {
            // limit is a percentage 1..100 and pixels is 1..170 per universe; 170 RGB pixels fill
            // 510 of a universe's 512 channels.
            good = good && ParseInt(value, 1, 100, map.LimitPercent);
        } else if (key == "pixels") {
            good = good && ParseInt(value, 1, 170, map.PixelsPerUniverse);
        } else if (key == "levels") {
            std::array<uint8_t, 4> levels{};
            good = good && ParseLevels(value, levels);
            if (good) map.Levels = levels;
        } else if (!ParseProtocolSetting(info, key, value, target, good)) {
            std::string known = "order, wiring, start, limit, levels, pixels";
            for (std::string_view word : Split(info.Settings, ' '))
                if (!word.empty()) known += ", " + std::string(word);
            return BadUrl("unknown setting '" + std::string(key) + "' (" + known + ")");
        }
        if (!good) {
            static const char* const expected[][2] = {
                {"order", "three of r, g, b, such as grb"},
                {"wiring", "rows, columns, serpentine-rows or serpentine-columns"},
                {"start", "top-left, top-right, bottom-left or bottom-right"},
                {"limit", "a percentage 1..100"},
                {"pixels", "pixels per universe 1..170"},
                {"levels", "four values 0..255, such as 0,85,170,255"},
                {"sync", "a universe 1..63999 or off"},
                {"priority", "0..200"},
                {"name", "1..63 bytes"},
                {"iface", "a network interface's name, such as eth0"},
                {"ttl", "1..255"},
                {"resend", "tick or change"}};
            std::string want;
            for (const auto& entry : expected)
                if (key == entry[0]) want = entry[1];
            return BadUrl("bad " + std::string(key) + " '" + std::string(value) + "': expected " +
                          want);
        }
    }
    return {};
}

// A dotted quad of four decimal numbers 0..255 without leading zeros.
bool StrictIpv4(std::string_view text) {
    const auto parts = Split(text, '.');
    if (parts.size() != 4) return false;
    for (std::string_view part : parts) {
        int value = 0;
        // Leading zeros and more than three digits are refused, so '010' and '0001' fail while '0'
        // passes.
        if (part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            !ParseInt(part, 0, 255, value))
            return false;
    }
    return true;
}

// A host name: labels of letters, digits, '-' and '_' (not starting or ending with '-'), the last
// one not all digits (which would be a number the resolver reads as an address).
bool HostName(std::string_view text) {
    // 253 and 63 are the DNS limits on a whole name and on one label.
    if (text.empty() || text.size() > 253) return false;
    const auto labels = Split(text, '.');
    for (std::string_view label : labels) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
            }))
            return false;
    }
    const std::string_view last = labels.back();
    // A last label made only of digits, as in 'host.123', is refused.
    return !std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits HOST[:PORT] or [IPV6][:PORT].
TResult<void> ParseAuthority(std::string_view authority, std::string& host,
                             std::string_view& port) {
    port = {};
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        // With no closing bracket the literal is left empty, and the check below fails on close.
        const std::string literal(
            authority.substr(1, close == std::string_view::npos ? 0 : close - 1));
        in6_addr address{};
        if (close == std::string_view::npos ||
            ::inet_pton(AF_INET6, literal.c_str(), &address) != 1) {
            return BadUrl("bad IPv6 address '" + std::string(authority) + "'");
        }
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return BadUrl("bad host '" + std::string(authority) + "'");
        }
        // Anything after ']' must start with ':'; the rest, possibly empty, is the port text,
        // which the caller checks.
        if (!after.empty()) port = after.substr(1);
        host = literal;
        return {};
    }
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        // A second colon means an unbracketed IPv6 address, which is refused with a hint.
        if (port.find(':') != std::string_view::npos) {
            return BadUrl("bad host '" + std::string(authority) + ":" + std::string(port) +
                          "': an IPv6 address goes in brackets, such as [::1]");
        }
    }
    // Text of only digits and dots is taken as an IPv4 address and must be a strict dotted quad;
    // any other text must be a host name, so '10.0.0' fails and never reaches a resolver.
    const bool numeric = std::all_of(authority.begin(), authority.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (numeric ? !StrictIpv4(authority) : !HostName(authority)) {
        return BadUrl(
            "bad host '" + std::string(authority) +
            "': an address is four numbers 0..255 without leading zeros, an IPv6 address in "
            "brackets, or a host name");
    }
    host = std::string(authority);
    return {};
}

}  // namespace

TResult<int> ParseSacnUniverse(std::string_view text) {
    if (int universe = 0; ParseInt(text, 1, TOutputTarget::SacnLastUniverse, universe))
        return universe;
    return BadUrl("universe '" + std::string(text) + "' out of range: sACN universes are 1..63999");
}

TResult<int> ParseArtNetUniverse(std::string_view text) {
    const auto parts = Split(text, '.');
    int net = 0, subnet = 0, low = 0;
    if (parts.size() == 3 && ParseInt(parts[0], 0, 127, net) && ParseInt(parts[1], 0, 15, subnet) &&
        ParseInt(parts[2], 0, 15, low))
        return net << 8 | subnet << 4 | low;
    return BadUrl("universe '" + std::string(text) +
                  "' out of range: Art-Net universes are NET.SUBNET.UNIVERSE, net 0..127, subnet "
                  "and universe 0..15");
}

int TOutputTarget::SyncUniverse() const {
    // Only sACN has a sync universe; 0 means none.
    if (Protocol != TProtocol::Sacn || Sync == SyncOff) return 0;
    if (Sync != SyncDefault) return Sync;
    // The default is the universe right after the panel's last one, or the one before its first
    // when the last is already 63999; for example, universes 1..3 give sync 4.
    return LastUniverse() < SacnLastUniverse ? LastUniverse() + 1 : Universe - 1;
}

std::string TOutputTarget::Url() const {
    const TProtocolInfo& info = ProtocolInfo(Protocol);
    std::string url = std::string(info.Scheme) + "://";
    // A host holding a colon is an IPv6 literal, so it is bracketed again to match ParseAuthority.
    url += Host.find(':') != std::string::npos ? "[" + Host + "]" : Host;
    // A port of 0 and the protocol's default port are both left out.
    if (Port != 0 && Port != info.DefaultPort) url += ":" + std::to_string(Port);
    if (info.LastUniverse > 0) url += "/" + info.UniverseText(Universe);
    url += "?order=" + OrderText(Map.Order) + "&wiring=" + WiringText(Map.Wiring, Map.Serpentine) +
           "&start=" + CornerText(Map.Start) + "&limit=" + std::to_string(Map.LimitPercent);
    if (Map.PixelsPerUniverse != 170) url += "&pixels=" + std::to_string(Map.PixelsPerUniverse);
    if (Map.Levels) {
        const auto& l = *Map.Levels;
        url += "&levels=" + std::to_string(l[0]) + "," + std::to_string(l[1]) + "," +
               std::to_string(l[2]) + "," + std::to_string(l[3]);
    }
    // A default-constructed target gives the values left out of the URL, so only changed settings
    // are written.
    const TOutputTarget plain;
    if (Sync != plain.Sync) url += "&sync=" + (Sync == SyncOff ? "off" : std::to_string(Sync));
    if (Priority != plain.Priority) url += "&priority=" + std::to_string(Priority);
    if (SourceName != plain.SourceName) url += "&name=" + Escape(SourceName);
    if (!Interface.empty()) url += "&iface=" + Interface;
    if (Ttl != plain.Ttl) url += "&ttl=" + std::to_string(Ttl);
    if (ResendTick) url += "&resend=tick";
    return url;
}

TResult<TOutputTarget> ParseOutputUrl(std::string_view url) {
    TOutputTarget parsed;
    const auto bad = [&](std::string reason) {
        return TFailure{TOutputErrc::BadUrl, std::string(url), std::move(reason), true};
    };
    std::string_view rest = url;
    const size_t schemeEnd = rest.find("://");
    const TProtocolInfo* info =
        schemeEnd == std::string_view::npos ? nullptr : ProtocolOfScheme(rest.substr(0, schemeEnd));
    // A missing '://' or an unknown scheme fails with the list of accepted forms.
    if (!info) return bad("an output is " + ProtocolForms());
    parsed.Protocol = info->Protocol;
    parsed.Port = info->DefaultPort;
    rest.remove_prefix(schemeEnd + 3);
    const size_t question = rest.find('?');
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);
    // The query is cut off first, so a '/' inside it is never taken as the universe separator.
    rest = rest.substr(0, question);
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view universeText =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (info->LastUniverse > 0 && slash == std::string_view::npos)
        return bad("no universe (.../UNIVERSE after the host)");
    if (info->LastUniverse == 0 && !universeText.empty())
        return bad(std::string(info->Form) + " names no universe");
    std::string_view port;
    if (auto host = ParseAuthority(authority, parsed.Host, port); !host)
        return bad(host.Failure().Reason);
    // A trailing colon with no digits gives an empty port, which ParseInt refuses, so 'host:'
    // fails and does not fall back to the default port.
    if (!port.empty() || authority.ends_with(':')) {
        int number = 0;
        if (!ParseInt(port, 1, 65535, number)) return bad("bad port '" + std::string(port) + "'");
        parsed.Port = static_cast<uint16_t>(number);
    }
    // The literal host 'multicast' is refused for protocols without multicast.
    if (!info->Multicast && parsed.Host == "multicast")
        return bad(std::string(info->Name) + " has no multicast; give the node's address");
    if (info->LastUniverse > 0) {
        const TResult<int> universe = info->ParseUniverse(universeText);
        if (!universe) return bad(universe.Failure().Reason);
        parsed.Universe = *universe;
    }
    if (auto settings = ParseQuery(query, *info, parsed); !settings)
        return bad(settings.Failure().Reason);
    // This check comes after the query, which can change the map and so the number of universes
    // the panel takes.
    if (info->LastUniverse > 0 && parsed.LastUniverse() > info->LastUniverse) {
        return bad("the panel needs " + std::to_string(parsed.Map.Universes()) +
                   " universes from " + std::to_string(parsed.Universe) +
                   ", which runs past the last universe " + std::to_string(info->LastUniverse));
    }
    const int sync = parsed.SyncUniverse();
    // The sync universe must lie outside the data universes; for example, sync=2 fails for a panel
    // on universes 1..3.
    if (sync != 0 && sync >= parsed.Universe && sync <= parsed.LastUniverse()) {
        return bad("sync=" + std::to_string(sync) + " is one of the panel's data universes " +
                   std::to_string(parsed.Universe) + ".." + std::to_string(parsed.LastUniverse()));
    }
    return parsed;
}

}  // namespace torvane
