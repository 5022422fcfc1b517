/*
 * Turns the show's status, playlist and schedule snapshots into the JSON the API sends, and maps
 * show states and command names to and from their API strings. Each function builds a fresh value
 * from its argument and keeps no state.
 */
#include "web/ShowJson.h"

#include <array>
#include <utility>

namespace torvane {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Idle, and any value outside the listed ones, fall through to 'idle'.
const char* ShowStateName(TShowState state) {
    switch (state) {
        case TShowState::Playing:
            return "playing";
        case TShowState::Paused:
            return "paused";
        case TShowState::Blank:
            return "blank";
        case TShowState::Idle:
            break;
    }
    return "idle";
}

std::optional<TShowCommand> ShowCommandNamed(const QString& name) {
    // Names are matched whole and case-sensitively, so 'Play' or 'play ' give nothing.
    static const std::array<std::pair<const char*, TShowCommand>, 9> names = {{
        {"play", TShowCommand::Play},
        {"pause", TShowCommand::Pause},
        {"next", TShowCommand::Next},
        {"previous", TShowCommand::Previous},
        {"first", TShowCommand::First},
        {"blank", TShowCommand::Blank},
        {"unblank", TShowCommand::Unblank},
        {"test-pattern", TShowCommand::TestPattern},
        {"rate", TShowCommand::Rate},
    }};
    for (const auto& [text, command] : names)
        if (name == QLatin1String(text)) return command;
    return std::nullopt;
}

QJsonObject StatusJson(const TShowStatus& status) {
    QJsonArray outputs;
    for (const TOutputHealth& output : status.Outputs) {
        // Packets and Errors are cast to double, the number type a QJsonValue holds.
        outputs.append(QJsonObject{
            {"url", Text(output.Url)},
            {"state", Text(output.State)},
            {"fps", output.FramesPerSecond},
            {"packets", static_cast<double>(output.Packets)},
            {"errors", static_cast<double>(output.Errors)},
            {"lastError", Text(output.LastError)},
            {"stateSeconds", output.StateSeconds},
        });
    }
    // Rate.Name() is read as Latin-1 with its explicit size, so it need not end in a null.
    return QJsonObject{
        {"movie", Text(status.Movie)},
        {"frame", status.Frame},
        {"frames", status.Frames},
        {"position", status.PositionSeconds},
        {"length", status.LengthSeconds},
        {"rate", QString::fromLatin1(status.Rate.Name().data(),
                                     static_cast<qsizetype>(status.Rate.Name().size()))},
        {"state", ShowStateName(status.State)},
        {"testPattern", status.TestPattern},
        {"entry", status.Entry},
        {"entries", status.Entries},
        {"next", Text(status.NextMovie)},
        {"outputs", outputs},
    };
}

QJsonArray PlaylistJson(const std::vector<TShowEntry>& entries) {
    QJsonArray list;
    // Entries keep the order given, and position is copied from each entry rather than taken from
    // the index.
    for (const TShowEntry& entry : entries) {
        QJsonObject item{
            {"position", entry.Position}, {"name", Text(entry.Name)}, {"onPanel", entry.OnPanel}};
        // timeOfDay appears only for entries that have one, so clients must treat it as optional.
        if (entry.TimeOfDay) item["timeOfDay"] = *entry.TimeOfDay;
        list.append(item);
    }
    return list;
}

QJsonArray ScheduleJson(const std::vector<TScheduleItem>& items) {
    QJsonArray list;
    for (const TScheduleItem& item : items) {
        QJsonObject entry{
            {"due", item.Due}, {"name", Text(item.Name)}, {"outcome", Text(item.Outcome)}};
        // Likewise, logged is present only when the item has a Logged value.
        if (item.Logged) entry["logged"] = *item.Logged;
        list.append(entry);
    }
    return list;
}

}  // namespace torvane
