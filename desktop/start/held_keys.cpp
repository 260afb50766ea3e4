#include "desktop/start/held_keys.h"
#include "desktop/start/bounds.h"
#include "desktop/start/monotonic.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace handover::held_keys {
namespace {

struct key_record {
    std::uint8_t press;
    std::uint8_t keycode;
    std::uint16_t state;
    std::uint32_t time;
};

// Reads exactly size bytes before the deadline; false at the end of the
// line, on an error or when time is up.
bool read_all(int fd, void* data, size_t size, long long deadline_ms)
{
    auto* at = static_cast<char*>(data);
    while (size) {
        // What is there already is read even when time is up.
        const long long left = std::max(deadline_ms - monotonic_ms(), 0LL);
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = read(fd, at, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* data, size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size) {
        // send, not write: a holder that gave up must not end us by SIGPIPE.
        const ssize_t n = send(fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int take_from_environment()
{
    const char* value = std::getenv(environment_name);
    if (!value)
        return -1;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    unsetenv(environment_name);
    if (end == value || *end || fd < 3 || fd > 65535 || fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return static_cast<int>(fd);
}

bool send_window(int fd, std::uint32_t window)
{
    char message[1 + sizeof window] = {'W'};
    std::copy_n(reinterpret_cast<const char*>(&window), sizeof window, message + 1);
    return write_all(fd, message, sizeof message);
}

std::optional<std::vector<typed_key>> read_keys(int fd, int bound_ms)
{
    const long long deadline = monotonic_ms() + bound_ms;
    std::uint32_t count = 0;
    if (!read_all(fd, &count, sizeof count, deadline) || count > most_held_keys)
        return std::nullopt;
    std::vector<typed_key> keys;
    keys.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        key_record r{};
        if (!read_all(fd, &r, sizeof r, deadline))
            return std::nullopt;
        keys.push_back({r.press == 1 || r.press == 3, r.keycode, r.state, r.time, r.press >= 2});
    }
    return keys;
}

bool report_claim(int fd, bool claimed)
{
    const char tag = claimed ? 'C' : 'F';
    return write_all(fd, &tag, 1);
}

bool read_decision(int fd, int bound_ms)
{
    char tag = 0;
    return read_all(fd, &tag, 1, monotonic_ms() + bound_ms) && tag == 'K';
}

void report_delivery(int fd, bool typed)
{
    const char tag = typed ? 'A' : 'F';
    write_all(fd, &tag, 1);
}

void report_not_shown(int fd, answer why)
{
    const char tag = why == answer::silent ? 'S' : 'N';
    write_all(fd, &tag, 1);
    close(fd);
}

bool answer_waiting(int fd, int wait_ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, wait_ms) > 0; // the line's end too: reading then tells
}

answer read_answer(int fd, std::uint32_t* window, int bound_ms)
{
    const long long deadline = monotonic_ms() + bound_ms;
    char tag = 0;
    *window = 0;
    if (!read_all(fd, &tag, 1, deadline))
        return answer::lost;
    if (tag == 'N')
        return answer::none;
    if (tag == 'S')
        return answer::silent;
    return tag == 'W' && read_all(fd, window, sizeof *window, deadline) ? answer::shown : answer::lost;
}

bool write_keys(int fd, const std::vector<typed_key>& keys)
{
    if (keys.size() > most_held_keys)
        return false;
    std::string out;
    const auto count = static_cast<std::uint32_t>(keys.size());
    out.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (const typed_key& key : keys) {
        // 2 more for a record of the holder's surface's keyboard.
        const auto press = static_cast<std::uint8_t>((key.press ? 1 : 0) + (key.entry ? 2 : 0));
        const key_record r{press, key.keycode, key.state, key.time};
        out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return write_all(fd, out.data(), out.size());
}

bool pass_keys(int fd, const std::vector<typed_key>& keys, int claim_bound_ms, int delivery_bound_ms)
{
    // A line gone before the offer is whole: nobody can have claimed them.
    if (!write_keys(fd, keys))
        return false;
    char tag = 0;
    if (!read_all(fd, &tag, 1, monotonic_ms() + claim_bound_ms) || tag != 'C') {
        // The decision is made here: whatever comes on the line later is
        // not read, and the asking end drops what it kept.
        const char given_up = 'X';
        write_all(fd, &given_up, 1);
        return false;
    }
    // A commit that cannot be written never reached the other end.
    const char commit = 'K';
    if (!write_all(fd, &commit, 1))
        return false;
    // From here the keys are the other end's: silence, the line's end or a
    // late word all leave them there; only a refusal in time gives them back.
    tag = 0;
    return !(read_all(fd, &tag, 1, monotonic_ms() + delivery_bound_ms) && tag == 'F');
}

} // namespace handover::held_keys
