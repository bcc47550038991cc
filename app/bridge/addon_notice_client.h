#pragma once

// Notices to an add-on: one request on a client of its own to the add-on's port on 127.0.0.1, in
// the method text the add-ons listen for ("post", lower case).

#include <QByteArray>

#include <chrono>
#include <cstdint>

#include <QCoro/QCoroTask>

namespace vorlane {

// Completes once the add-on has answered, whatever its status (the answer is read and dropped);
// raises std::runtime_error when nothing answers within `timeout` or the connection fails.
QCoro::Task<> postAddonNotice(std::uint16_t port, QByteArray json, std::chrono::milliseconds timeout);

}  // namespace vorlane
