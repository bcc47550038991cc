#pragma once

// Headers most of the fake cloud includes, compiled once for it.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QTcpServer>
#include <QObject>
#include <QString>
#include <QUrl>
