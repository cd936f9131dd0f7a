// Times clicks from inside one process, through the X server's XTEST extension, so that no process
// start sits inside a figure. Each click is a button press and, 10 ms later, its release; the
// figures run from the release (where a push button acts):
// - to the first audible speech: a live recording of the sound server's output (raw s16le stereo
//   at 48 kHz on standard input, as parec writes it) is stamped chunk by chunk on arrival; the
//   onset is the end of the first 5 ms whose RMS exceeds the threshold (-40 dBFS), dated by its
//   chunk's arrival less the samples that followed it in the chunk. Whatever the sound holds
//   before its speech is inside the figure, and so is the recorder's own buffering;
// - to the photon, for the program's clicks: the first X DAMAGE on the program's window that
//   touches the picture frame.
// The bare clients (bench/bare_sound, one that keeps its last stream and one that ends each) are
// clicked first, one after the other, then the program, each alone on the sink: a client's stream
// left on the sink changes when the next client's first sample plays, so each client's clicks are
// timed with no stream of another's there. Before the first click one more client, the settler
// (bench/bare_sound --settler), is clicked until a sound arrives, which settles the recorder's
// latency at the sink; the settler is then closed, and so is each bare client once its clicks are
// done, so that each first click meets the sink in the same state and is its process's first
// stream. A bare client's N-th click lands at x = 3 + 6 N of its window, where it plays the same
// file as the program's N-th key. Before each click the recording must be quiet for a while longer than any pause inside a
// sound, so that one sound's tail is never taken for the next onset.
//
//   click_timing [--threshold N] [--quiet-ms MS] SETTLER_WINDOW KEEPING_WINDOW,ENDING_WINDOW WINDOW
//       FX,FY,FW,FH X,Y [X,Y...] < recording
// (the two bare clients' windows; FX,FY,FW,FH: the picture frame, X,Y: the keys to click, in
// WINDOW's coordinates; N: the RMS amplitude, of 32768, that counts as audible)
// prints one JSON object; its first program click is the program's first click since it started.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "click_timing: %s\n", message.c_str());
    std::exit(1);
}

// What the reader has seen so far, shared with the clicking side.
class Recording {
public:
    explicit Recording(int threshold)
        : m_threshold(threshold)
    {
    }

    // Runs until standard input ends.
    void read()
    {
        constexpr size_t kFrame = 4; // two 16-bit channels
        constexpr size_t kWindow = 240; // 5 ms at 48 kHz
        constexpr double kRate = 48000;
        std::vector<char> buffer(1 << 16);
        std::vector<double> squares(kWindow, 0.0); // of the last kWindow left samples
        double sum = 0;
        size_t frames = 0;
        size_t carried = 0;
        const double threshold = double(m_threshold) * m_threshold * kWindow;
        for (;;) {
            const ssize_t got = ::read(0, buffer.data() + carried, buffer.size() - carried);
            const Clock::time_point at = Clock::now();
            if (got <= 0)
                break;
            const size_t total = carried + size_t(got);
            const size_t whole = total / kFrame * kFrame;
            int peak = 0;
            std::optional<size_t> loudEnd; // frames of the chunk after the first loud window's end
            for (size_t i = 0; i < whole; i += kFrame, ++frames) {
                int16_t left;
                int16_t right;
                std::memcpy(&left, buffer.data() + i, 2);
                std::memcpy(&right, buffer.data() + i + 2, 2);
                peak = std::max({peak, std::abs(int(left)), std::abs(int(right))});
                double& slot = squares[frames % kWindow];
                sum += double(left) * left - slot;
                slot = double(left) * left;
                if (!loudEnd && sum > threshold)
                    loudEnd = (whole - i) / kFrame - 1;
            }
            carried = total - whole;
            std::memmove(buffer.data(), buffer.data() + whole, carried);
            std::lock_guard lock(m_mutex);
            m_lastChunk = at;
            if (peak > m_threshold)
                m_lastLoud = at;
            if (loudEnd && m_clickedAt && !m_onset && at > *m_clickedAt) {
                m_onset = at - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(*loudEnd) / kRate));
            }
            m_changed.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    // Waits until the recording has flowed and stayed quiet for the given time.
    bool waitQuiet(std::chrono::milliseconds quiet, std::chrono::seconds limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        std::unique_lock lock(m_mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (m_ended || now > deadline)
                return false;
            if (m_lastChunk && now - *m_lastChunk < std::chrono::milliseconds(100)
                && (!m_lastLoud || now - *m_lastLoud >= quiet))
                return true;
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    void armAt(Clock::time_point clickedAt)
    {
        std::lock_guard lock(m_mutex);
        m_clickedAt = clickedAt;
        m_onset.reset();
    }

    std::optional<Clock::time_point> waitOnset(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, limit, [this] { return m_onset || m_ended; });
        return m_onset;
    }

private:
    const int m_threshold;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Clock::time_point> m_lastChunk;
    std::optional<Clock::time_point> m_lastLoud;
    std::optional<Clock::time_point> m_clickedAt;
    std::optional<Clock::time_point> m_onset;
    bool m_ended = false;
};


struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool touches(const xcb_rectangle_t& r) const
    {
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
};

std::vector<int> numbers(const std::string& text, size_t count)
{
    std::vector<int> values;
    size_t at = 0;
    while (at <= text.size() && values.size() < count) {
        const size_t comma = text.find(',', at);
        values.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (values.size() != count)
        die("expected " + std::to_string(count) + " numbers: " + text);
    return values;
}

class Display {
public:
    Display()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            die("cannot open the display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!xtest || !xtest->present)
            die("the X server has no XTEST extension");
        m_damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!m_damage || !m_damage->present)
            die("the X server has no DAMAGE extension");
        std::free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    }

    // Where a point of the window lies on the screen.
    Point onScreen(xcb_window_t window, Point point)
    {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, int16_t(point.x), int16_t(point.y)),
            nullptr);
        if (!reply)
            die("cannot find the window " + std::to_string(window));
        const Point result{reply->dst_x, reply->dst_y};
        std::free(reply);
        return result;
    }

    void watchDrawing(xcb_window_t window)
    {
        m_watched = window;
        xcb_damage_create(m_connection, xcb_generate_id(m_connection), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_aux_sync();
    }

    void moveTo(Point point)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(point.x),
                            int16_t(point.y), 0);
        xcb_aux_sync();
    }

    // Presses the left button, releases it 10 ms later and returns the moment of the release.
    Clock::time_point click()
    {
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        usleep(10000);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        return Clock::now();
    }

    // Closes the connection of the client that owns the window: a bare client then ends.
    void closeClient(xcb_window_t window)
    {
        xcb_kill_client(m_connection, window);
        xcb_aux_sync();
    }

    // Throws away the drawing seen so far (hover effects, the last lesson).
    void forgetDrawing()
    {
        xcb_aux_sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // The first drawing on the watched window that touches the area, within the limit.
    std::optional<Clock::time_point> waitDrawing(const Rect& area, std::chrono::milliseconds limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        pollfd display{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const Clock::time_point at = Clock::now();
                bool hit = false;
                if ((event->response_type & 0x7f) == m_damage->first_event + XCB_DAMAGE_NOTIFY) {
                    const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    hit = damaged->drawable == m_watched && area.touches(damaged->area);
                }
                std::free(event);
                if (hit)
                    return at;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(m_connection))
                return std::nullopt;
            poll(&display, 1, int(left));
        }
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_watched = 0;
    const xcb_query_extension_reply_t* m_damage = nullptr;
};

std::string list(const std::vector<std::optional<double>>& values)
{
    std::string text;
    for (const std::optional<double>& value : values) {
        if (!text.empty())
            text += ", ";
        if (value) {
            char number[32];
            std::snprintf(number, sizeof number, "%.2f", *value);
            text += number;
        } else {
            text += "null";
        }
    }
    return "[" + text + "]";
}

} // namespace

int main(int argc, char** argv)
{
    int threshold = 328; // -40 dBFS
    int quietMs = 700;
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (std::strcmp(argv[first], "--threshold") == 0)
            threshold = std::atoi(argv[first + 1]);
        else if (std::strcmp(argv[first], "--quiet-ms") == 0)
            quietMs = std::atoi(argv[first + 1]);
        else
            die(std::string("unknown option ") + argv[first]);
    }
    if (argc - first < 5)
        die("usage: click_timing [--threshold N] [--quiet-ms MS] SETTLER_WINDOW KEEPING_WINDOW,ENDING_WINDOW "
            "WINDOW FX,FY,FW,FH X,Y [X,Y...] < recording");
    const auto settlerWindow = xcb_window_t(std::strtoul(argv[first++], nullptr, 0));
    const std::vector<int> bareWindows = numbers(argv[first], 2);
    const auto window = xcb_window_t(std::strtoul(argv[first + 1], nullptr, 0));
    const std::vector<int> frame = numbers(argv[first + 2], 4);
    const Rect frameArea{frame[0], frame[1], frame[2], frame[3]};

    Display display;
    display.watchDrawing(window);

    Recording recording(threshold);
    std::thread reader([&recording] { recording.read(); });
    reader.detach();

    const auto quiet = [&] {
        if (!recording.waitQuiet(std::chrono::milliseconds(quietMs), std::chrono::seconds(10)))
            die("the recording does not flow, or is never quiet");
    };
    const auto clickBare = [&](xcb_window_t client, int index) -> std::optional<double> {
        display.moveTo(display.onScreen(client, {3 + 6 * index, 50}));
        quiet();
        recording.armAt(Clock::now());
        const Clock::time_point releasedAt = display.click();
        const std::optional<Clock::time_point> onset = recording.waitOnset(std::chrono::seconds(3));
        return onset ? std::optional(millisecondsBetween(releasedAt, *onset)) : std::nullopt;
    };

    // The sink keeps the latency its last stream asked for; the settler's first sound sets it.
    std::optional<double> settle;
    for (int attempt = 0; attempt < 5 && !settle; ++attempt)
        settle = clickBare(settlerWindow, 0);
    if (!settle)
        die("the settler's sound never reached the recording");
    display.closeClient(settlerWindow);
    std::fprintf(stderr, "settling click: %.1f ms\n", *settle);

    const int keys = argc - first - 3;
    std::vector<std::optional<double>> bareDelays[2], audible, photon;
    for (int client = 0; client < 2; ++client) {
        const auto bareWindow = xcb_window_t(bareWindows[client]);
        for (int index = 0; index < keys; ++index) {
            bareDelays[client].push_back(clickBare(bareWindow, index));
            std::fprintf(stderr, "bare client %d, click %d: %s ms\n", client, index,
                         list({bareDelays[client].back()}).c_str());
        }
        quiet();
        display.closeClient(bareWindow);
    }

    for (int index = 0; index < keys; ++index) {
        const std::vector<int> key = numbers(argv[first + 3 + index], 2);
        display.moveTo(display.onScreen(window, {key[0], key[1]}));
        quiet();
        usleep(50000);
        display.forgetDrawing();
        const Clock::time_point armedAt = Clock::now();
        recording.armAt(armedAt);
        const Clock::time_point releasedAt = display.click();
        const std::optional<Clock::time_point> drawn = display.waitDrawing(frameArea, std::chrono::seconds(2));
        const std::optional<Clock::time_point> onset = recording.waitOnset(std::chrono::seconds(3));
        photon.push_back(drawn ? std::optional(millisecondsBetween(releasedAt, *drawn)) : std::nullopt);
        audible.push_back(onset ? std::optional(millisecondsBetween(releasedAt, *onset)) : std::nullopt);
        std::fprintf(stderr, "program, click %d at %s: audible %s, photon %s ms\n", index, argv[first + 3 + index],
                     list({audible.back()}).c_str(), list({photon.back()}).c_str());
    }

    std::printf("{\"threshold\": %d, \"settling_click_ms\": %.2f, \"bare_ms\": %s, \"bare_ending_ms\": %s, "
                "\"audible_ms\": %s, \"photon_ms\": %s}\n",
                threshold, *settle, list(bareDelays[0]).c_str(), list(bareDelays[1]).c_str(), list(audible).c_str(),
                list(photon).c_str());
    std::fflush(stdout);
    // The reader may still block on the recording; the process ends without waiting for it.
    std::_Exit(0);
}
