/*
 * Turns check results into CSV and JSON text by joining strings. Numbers pass through Number's
 * printf formats, and names and advice pass through JsonString. Each step's fields appear as CSV
 * rows and as JSON arrays, in the order that CheckJson's step_fields names. CheckJsonObject builds
 * one movie's object, and CheckJson joins such objects with the error entries. CheckCsvOfMovies
 * reuses CheckCsv for each result, drops each header and puts the movie and rate in front of the
 * rows.
 */
#include "checks/CheckExport.h"

#include <cstdio>

#include "checks/CheckReport.h"

namespace torvane {
namespace {

const char* StepResult(const TCheckStep& step) {
    // Fail outranks warn, so a step flagged as both is reported as fail.
    return step.Fails ? "fail" : step.Warns ? "warn" : "pass";
}

std::string Number(double value, const char* format = "%.6g") {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A JSON string: quotes, backslashes and control characters escaped; bytes that are not valid
// UTF-8 become U+FFFD so the document stays valid.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // F0–F4 lead four bytes, the other bytes from E0 up lead three, and C2 up leads two.
            // Bytes below C2 (continuation bytes, C0 and C1) get zero and are replaced.
            const int length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // Only the top two bits of each following byte are tested (10xxxxxx). A sequence cut
            // short by the end of the string is replaced.
            bool valid = length > 0 && i + length <= text.size();
            for (int k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out.append(text, i, length);
                // Minus one because the loop's own increment then steps past the last byte.
                i += length - 1;
            } else {
                // Only the lead byte is replaced; the bytes after it are read afresh, so each
                // stray continuation byte gives its own U+FFFD.
                out += "\xEF\xBF\xBD";
            }
        }
    }
    return out + "\"";
}

std::string StretchJson(const TFailStretch& s) {
    std::string out = "{\"kind\":\"" + std::string(FlashKindName(s.Kind)) +
                      "\",\"from\":" + Number(s.FromSeconds, "%.3f") +
                      ",\"to\":" + Number(s.ToSeconds, "%.3f");
    // Two transitions make a flash, so 7 transitions give 3.5. Pattern stretches carry no count.
    if (s.Kind != TFlashKind::Pattern) out += ",\"flashes\":" + Number(s.Transitions / 2.0);
    return out + ",\"advice\":" + JsonString(AdviceText(s)) + "}";
}

}  // namespace

std::string CheckCsv(const TCheckResult& result) {
    std::string out =
        "seconds,mean_luminance,flash_area_percent,transitions,red_transitions,brightness,"
        "result\n";
    char row[160];
    for (const TCheckStep& step : result.Steps) {
        std::snprintf(row, sizeof row, "%.3f,%.4f,%.1f,%d,%d,%.1f,%s\n", step.Seconds,
                      step.MeanLuminance, step.FlashAreaPercent, step.Transitions,
                      step.RedTransitions, step.Brightness, StepResult(step));
        out += row;
    }
    return out;
}

std::string CheckJsonObject(const std::string& name, const TCheckOptions& options,
                            const TCheckResult& result) {
    std::string out = "{\"name\":" + JsonString(name) + ",\"rate\":\"" + options.RateName() +
                      "\",\"measured\":\"" + MeasuredName(result.Measured) +
                      "\",\"ticks\":" + std::to_string(result.Ticks) +
                      ",\"seconds\":" + Number(result.Seconds, "%.3f") +
                      ",\"flashes\":" + Number(result.GeneralFlashes()) +
                      ",\"red\":" + Number(result.RedFlashes()) +
                      ",\"brightness\":{\"mean\":" + Number(result.BrightnessMean, "%.2f") +
                      ",\"max\":" + Number(result.BrightnessMax, "%.2f") +
                      ",\"second_max\":" + Number(result.BrightnessSecondMax, "%.2f") +
                      "},\"verdict\":\"" + (result.Passes() ? "pass" : "fail") + "\",\"fails\":[";
    for (std::size_t i = 0; i < result.Stretches.size(); ++i)
        out += (i ? "," : "") + StretchJson(result.Stretches[i]);
    out += "],\"warnings\":[";
    for (std::size_t i = 0; i < result.Extended.size(); ++i)
        out += std::string(i ? "," : "") +
               "{\"kind\":\"extended\",\"from\":" + Number(result.Extended[i].FromSeconds, "%.3f") +
               ",\"to\":" + Number(result.Extended[i].ToSeconds, "%.3f") +
               ",\"flashes\":" + Number(result.Extended[i].Transitions / 2.0) + "}";
    out += "],\"steps\":[";
    for (std::size_t i = 0; i < result.Steps.size(); ++i) {
        const TCheckStep& s = result.Steps[i];
        out += std::string(i ? "," : "") + "[" + Number(s.Seconds, "%.3f") + "," +
               Number(s.MeanLuminance, "%.4f") + "," + Number(s.FlashAreaPercent, "%.1f") + "," +
               std::to_string(s.Transitions) + "," + std::to_string(s.RedTransitions) + "," +
               Number(s.Brightness, "%.1f") + ",\"" + StepResult(s) + "\"]";
    }
    return out + "]}";
}

std::string CheckJson(const std::vector<std::string>& objects,
                      const std::vector<std::pair<std::string, std::string>>& errors) {
    std::string out =
        "{\"step_fields\":[\"seconds\",\"mean_luminance\",\"flash_area_percent\","
        "\"transitions\",\"red_transitions\",\"brightness\",\"result\"],"
        "\"movies\":[";
    // The first object gets only a line end and the rest get a comma and a line end, so each
    // object starts its own line.
    for (std::size_t i = 0; i < objects.size(); ++i) out += (i ? ",\n" : "\n") + objects[i];
    out += "\n],\"errors\":[";
    for (std::size_t i = 0; i < errors.size(); ++i)
        out += (i ? ",\n" : "\n") + std::string("{\"name\":") + JsonString(errors[i].first) +
               ",\"error\":" + JsonString(errors[i].second) + "}";
    return out + "\n]}\n";
}

std::string CheckCsvOfMovies(const std::vector<TCsvPart>& parts) {
    const auto field = [](const std::string& text) {
        if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
        std::string out = "\"";
        for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    // An empty result makes CheckCsv write only its header, so the field names are written in one
    // place.
    std::string text = "movie,rate," + CheckCsv(TCheckResult{});
    for (const TCsvPart& part : parts) {
        const std::string rows = CheckCsv(*part.Result);
        const std::string prefix = field(part.Name) + "," + part.Rate + ",";
        // Starting past the first line end skips each result's own header. Every row CheckCsv
        // writes ends in a line end, which is copied with the row.
        for (std::size_t at = rows.find('\n') + 1; at < rows.size();) {
            const std::size_t end = rows.find('\n', at);
            text += prefix + rows.substr(at, end - at + 1);
            at = end + 1;
        }
    }
    return text;
}

}  // namespace torvane
