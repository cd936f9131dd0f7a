#include "platform/process/SessionBusProbe.h"

#include "platform/Diagnostics.h"
#include "platform/ThreadName.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

struct BusSocket {
    std::string name;
    bool abstract = false;
};

// Undoes the address format's %XX escapes.
std::string unescaped(const std::string& value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            text += char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            text += value[i];
        }
    }
    return text;
}

// The local socket the client library would try first, as the environment names it: the first
// entry of the address list, or the runtime directory's "bus" when no address is given.
std::optional<BusSocket> sessionBusSocket()
{
    const char* variable = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!variable || !*variable) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat status = {};
        if (!runtime || !*runtime)
            return std::nullopt;
        BusSocket socket{std::string(runtime) + "/bus", false};
        if (::stat(socket.name.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
            return std::nullopt;
        return socket;
    }
    const std::string address(variable);
    const std::string first = address.substr(0, address.find(';'));
    if (first.rfind("unix:", 0) != 0)
        return std::nullopt;
    size_t start = 5;
    while (start < first.size()) {
        const size_t end = std::min(first.find(',', start), first.size());
        const std::string entry = first.substr(start, end - start);
        const size_t equals = entry.find('=');
        const std::string key = entry.substr(0, equals);
        if (equals != std::string::npos && (key == "path" || key == "abstract"))
            return BusSocket{unescaped(entry.substr(equals + 1)), key == "abstract"};
        start = end + 1;
    }
    return std::nullopt;
}

// Whether the bus behind the socket answers the opening of a conversation before the deadline. A
// socket that refuses or is missing counts as answering: the client library fails on it at once.
bool answersBefore(const BusSocket& bus, std::chrono::steady_clock::time_point deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = bus.abstract ? 1 : 0;
    if (bus.name.size() + offset >= sizeof(address.sun_path))
        return true;
    std::memcpy(address.sun_path + offset, bus.name.data(), bus.name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + bus.name.size() + (bus.abstract ? 0 : 1));

    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return true;
    bool answered = true;
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // A full backlog: the bus takes no new connections, as a stopped one does not.
        answered = errno != EAGAIN;
    } else {
        // The protocol opens with a zero byte, then the request to authenticate as this user.
        const std::string uid = std::to_string(::getuid());
        std::string hello(1, '\0');
        hello += "AUTH EXTERNAL ";
        for (const char digit : uid) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", unsigned(digit));
            hello += hex;
        }
        hello += "\r\n";
        answered = false;
        if (::send(handle, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) {
            answered = true;
        } else {
            pollfd reply{handle, POLLIN, 0};
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    break;
                const int ready = ::poll(&reply, 1, int(left.count()));
                if (ready > 0) {
                    answered = true;
                    break;
                }
                if (ready < 0 && errno != EINTR)
                    break;
            }
        }
    }
    ::close(handle);
    return answered;
}

} // namespace

SessionBusProbe::SessionBusProbe(std::chrono::milliseconds patience)
    : m_deadline(std::chrono::steady_clock::now() + patience)
{
    std::promise<bool> answer;
    m_answer = answer.get_future();
    const std::optional<BusSocket> bus = sessionBusSocket();
    if (!bus) {
        answer.set_value(true);
        return;
    }
    // Detached: it ends by the deadline on its own, and nobody need wait for a bus that hangs.
    std::thread([answer = std::move(answer), bus = *bus, deadline = m_deadline]() mutable {
        nameThisThread("tarbalun-probe");
        answer.set_value(answersBefore(bus, deadline));
    }).detach();
}

bool SessionBusProbe::answered()
{
    if (m_answer.wait_until(m_deadline) != std::future_status::ready)
        return false;
    return m_answer.get();
}

void holdBackSilentSessionBus(SessionBusProbe& probe)
{
    if (probe.answered()) {
        qCDebug(log::process) << "the session bus answered before the start";
        return;
    }
    // An address of a transport that does not exist: every call to the bus fails at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::fputs("tarbalun: ناقل رسائل الجلسة (D-Bus) لا يجيب، فيعمل البرنامج هذه المرة دون أن يراه قارئ "
               "الشاشة ودون أيقونة الناقل في لوحة النظام؛ أعد تشغيل البرنامج بعد أن يعود الناقل\n",
               stderr);
    std::fflush(stderr);
}

} // namespace platform
