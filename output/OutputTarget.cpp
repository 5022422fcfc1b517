#include "output/OutputTarget.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace torvane {
namespace {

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
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

bool ParseOrder(std::string_view text, std::array<uint8_t, 3>& order) {
    if (text.size() != 3) return false;
    bool seen[3] = {false, false, false};
    for (int c = 0; c < 3; ++c) {
        const char letter = static_cast<char>(text[c] | 0x20);
        const size_t colour = std::string_view("rgb").find(letter);
        if (colour == std::string_view::npos || seen[colour]) return false;
        seen[colour] = true;
        order[c] = static_cast<uint8_t>(colour);
    }
    return true;
}

bool ParseWiring(std::string_view text, TPixelMapConfig& map) {
    const bool serpentine = text.starts_with("serpentine-");
    if (serpentine) text.remove_prefix(11);
    if (text != "rows" && text != "columns") return false;
    map.Wiring = text == "rows" ? TWiring::Rows : TWiring::Columns;
    map.Serpentine = serpentine;
    return true;
}

bool ParseCorner(std::string_view text, TCorner& corner) {
    for (TCorner c :
         {TCorner::TopLeft, TCorner::TopRight, TCorner::BottomLeft, TCorner::BottomRight}) {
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

bool ParseQuery(std::string_view query, TPixelMapConfig& map, std::string& error) {
    if (query.empty()) return true;
    for (std::string_view pair : Split(query, '&')) {
        const size_t equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        bool good = equals != std::string_view::npos;
        if (key == "order") {
            good = good && ParseOrder(value, map.Order);
        } else if (key == "wiring") {
            good = good && ParseWiring(value, map);
        } else if (key == "start") {
            good = good && ParseCorner(value, map.Start);
        } else if (key == "limit") {
            good = good && ParseInt(value, 1, 100, map.LimitPercent);
        } else if (key == "pixels") {
            good = good && ParseInt(value, 1, 170, map.PixelsPerUniverse);
        } else if (key == "levels") {
            std::array<uint8_t, 4> levels{};
            good = good && ParseLevels(value, levels);
            if (good) map.Levels = levels;
        } else {
            error = "unknown setting '" + std::string(key) +
                    "' (order, wiring, start, limit, levels, pixels)";
            return false;
        }
        if (!good) {
            static const char* const expected[][2] = {
                {"order", "three of r, g, b, such as grb"},
                {"wiring", "rows, columns, serpentine-rows or serpentine-columns"},
                {"start", "top-left, top-right, bottom-left or bottom-right"},
                {"limit", "a percentage 1..100"},
                {"pixels", "pixels per universe 1..170"},
                {"levels", "four values 0..255, such as 0,85,170,255"}};
            std::string want;
            for (const auto& entry : expected)
                if (key == entry[0]) want = entry[1];
            error = "bad " + std::string(key) + " '" + std::string(value) + "': expected " + want;
            return false;
        }
    }
    return true;
}

bool ParseUniverse(TProtocol protocol, std::string_view text, int& universe, std::string& error) {
    if (protocol == TProtocol::Sacn) {
        if (ParseInt(text, 1, TOutputTarget::SacnLastUniverse, universe)) return true;
        error = "universe '" + std::string(text) + "' out of range: sACN universes are 1..63999";
        return false;
    }
    const auto parts = Split(text, '.');
    int net = 0, subnet = 0, low = 0;
    if (parts.size() == 3 && ParseInt(parts[0], 0, 127, net) && ParseInt(parts[1], 0, 15, subnet) &&
        ParseInt(parts[2], 0, 15, low)) {
        universe = net << 8 | subnet << 4 | low;
        return true;
    }
    error = "universe '" + std::string(text) +
            "' out of range: Art-Net universes are NET.SUBNET.UNIVERSE, net 0..127, subnet and "
            "universe 0..15";
    return false;
}

}  // namespace

std::string TOutputTarget::Url() const {
    std::string url = Protocol == TProtocol::Sacn ? "sacn://" : "artnet://";
    url += Host;
    const uint16_t defaultPort = Protocol == TProtocol::Sacn ? SacnPort : ArtNetPort;
    if (Port != 0 && Port != defaultPort) url += ":" + std::to_string(Port);
    url += "/";
    if (Protocol == TProtocol::Sacn) {
        url += std::to_string(Universe);
    } else {
        url += std::to_string(Universe >> 8) + "." + std::to_string((Universe >> 4) & 15) + "." +
               std::to_string(Universe & 15);
    }
    url += "?order=" + OrderText(Map.Order) + "&wiring=" + WiringText(Map.Wiring, Map.Serpentine) +
           "&start=" + CornerText(Map.Start) + "&limit=" + std::to_string(Map.LimitPercent);
    if (Map.PixelsPerUniverse != 170) url += "&pixels=" + std::to_string(Map.PixelsPerUniverse);
    if (Map.Levels) {
        const auto& l = *Map.Levels;
        url += "&levels=" + std::to_string(l[0]) + "," + std::to_string(l[1]) + "," +
               std::to_string(l[2]) + "," + std::to_string(l[3]);
    }
    return url;
}

bool ParseOutputUrl(std::string_view url, TOutputTarget& target, std::string& error) {
    TOutputTarget parsed;
    const std::string shown(url);
    std::string_view rest = url;
    if (rest.starts_with("sacn://")) {
        parsed.Protocol = TProtocol::Sacn;
        rest.remove_prefix(7);
    } else if (rest.starts_with("artnet://")) {
        parsed.Protocol = TProtocol::ArtNet;
        rest.remove_prefix(9);
    } else {
        error = "'" + shown +
                "': an output is sacn://HOST[:PORT]/UNIVERSE or "
                "artnet://HOST[:PORT]/NET.SUBNET.UNIVERSE";
        return false;
    }
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        error = "'" + shown + "': no universe (.../UNIVERSE after the host)";
        return false;
    }
    std::string_view authority = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
    const size_t question = rest.find('?');
    const std::string_view universeText = rest.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);

    const size_t colon = authority.rfind(':');
    parsed.Port =
        parsed.Protocol == TProtocol::Sacn ? TOutputTarget::SacnPort : TOutputTarget::ArtNetPort;
    if (colon != std::string_view::npos) {
        int port = 0;
        if (!ParseInt(authority.substr(colon + 1), 1, 65535, port)) {
            error = "'" + shown + "': bad port '" + std::string(authority.substr(colon + 1)) + "'";
            return false;
        }
        parsed.Port = static_cast<uint16_t>(port);
        authority = authority.substr(0, colon);
    }
    const bool hostGood =
        !authority.empty() && std::all_of(authority.begin(), authority.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == '_';
        });
    if (!hostGood) {
        error = "'" + shown + "': bad host '" + std::string(authority) + "'";
        return false;
    }
    parsed.Host = std::string(authority);
    if (parsed.Protocol == TProtocol::ArtNet && parsed.Host == "multicast") {
        error = "'" + shown + "': Art-Net has no multicast; give the node's address";
        return false;
    }
    std::string detail;
    if (!ParseUniverse(parsed.Protocol, universeText, parsed.Universe, detail) ||
        !ParseQuery(query, parsed.Map, detail)) {
        error = "'" + shown + "': " + detail;
        return false;
    }
    const int last = parsed.Protocol == TProtocol::Sacn ? TOutputTarget::SacnLastUniverse
                                                        : TOutputTarget::ArtNetLastUniverse;
    if (parsed.LastUniverse() > last) {
        error = "'" + shown + "': the panel needs " + std::to_string(parsed.Map.Universes()) +
                " universes from " + std::to_string(parsed.Universe) +
                ", which runs past the last universe " + std::to_string(last);
        return false;
    }
    target = parsed;
    return true;
}

}  // namespace torvane
