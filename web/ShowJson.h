#pragma once
// The show's snapshots as the API's JSON. Plain functions, any thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "show/ShowControl.h"

namespace torvane {

QJsonObject StatusJson(const TShowStatus& status);
QJsonArray PlaylistJson(const std::vector<TShowEntry>& entries);
QJsonArray ScheduleJson(const std::vector<TScheduleItem>& items);
// "playing", "paused", "idle", "blank".
const char* ShowStateName(TShowState state);
// The command's name as the API gives it, or nothing.
std::optional<TShowCommand> ShowCommandNamed(const QString& name);

}  // namespace torvane
