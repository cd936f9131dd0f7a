// The floor for the click-to-sound figure: a bare X window and a bare PulseAudio client, nothing
// else. It reads the sound files it is given (plain 16-bit PCM WAV, as the lesson files are) and
// connects to the sound server at start; each button release on its window opens a new playback
// stream with a 40 ms target length and plays one of the files from its first sample, in its own
// rate and channels as the program does: the file at index x / 6 of the release's position.
// It keeps each stream until the next release, as the barest client does; with --ends-streams it
// drains each stream once all of it is written and then ends it, as a player that tidies up does.
// The two are timed apart: which of them is quicker depends on the server.
// Its window is titled "bare sound client" ("bare sound client, ends streams" with --ends-streams)
// and sits at the screen's top left (below the other). With --settler it is titled "bare sound
// settler" and sits below both: a client that plays before the timed ones, so that the sink has
// played a stream without any timed client having one of its own.
//   bare_sound [--settler|--ends-streams] FILE.wav...

#include <pulse/pulseaudio.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sound {
    pa_sample_spec format{PA_SAMPLE_S16LE, 0, 0};
    std::vector<char> bytes;
};

struct Player {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    const Sound* sound = nullptr;
    size_t written = 0; // bytes of the sound handed to the server
    bool endsStreams = false;
};

uint32_t little(const std::vector<char>& bytes, size_t at, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

// A plain WAV: a 44-byte header of RIFF, a 16-byte PCM 'fmt ' chunk of 16-bit samples, then 'data'.
Sound readWav(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVEfmt ", 8) != 0
        || little(bytes, 20, 2) != 1 || little(bytes, 34, 2) != 16 || std::memcmp(&bytes[36], "data", 4) != 0) {
        std::fprintf(stderr, "bare_sound: %s is not a plain 16-bit PCM WAV\n", path);
        std::exit(1);
    }
    Sound sound;
    sound.format.channels = uint8_t(little(bytes, 22, 2));
    sound.format.rate = little(bytes, 24, 4);
    sound.bytes.assign(bytes.begin() + 44, bytes.begin() + 44 + std::min<size_t>(little(bytes, 40, 4), bytes.size() - 44));
    return sound;
}

void onContextState(pa_context*, void* data)
{
    pa_threaded_mainloop_signal(static_cast<Player*>(data)->loop, 0);
}

// On the main loop's thread, with its lock held, as play() takes it.
void onDrained(pa_stream* stream, int, void* data)
{
    auto* player = static_cast<Player*>(data);
    if (player->stream != stream)
        return;
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    player->stream = nullptr;
}

void onWritable(pa_stream* stream, size_t wanted, void* data)
{
    auto* player = static_cast<Player*>(data);
    const size_t total = player->sound->bytes.size();
    const size_t count = std::min(wanted, total - player->written);
    if (count == 0)
        return;
    pa_stream_write(stream, player->sound->bytes.data() + player->written, count, nullptr, 0, PA_SEEK_RELATIVE);
    player->written += count;
    if (player->endsStreams && player->written == total) {
        if (pa_operation* drain = pa_stream_drain(stream, onDrained, player))
            pa_operation_unref(drain);
    }
}

void play(Player& player, const Sound& sound)
{
    pa_threaded_mainloop_lock(player.loop);
    if (player.stream) {
        pa_stream_disconnect(player.stream);
        pa_stream_unref(player.stream);
    }
    player.written = 0;
    player.sound = &sound;
    player.stream = pa_stream_new(player.context, "sound", &sound.format, nullptr);
    pa_stream_set_write_callback(player.stream, onWritable, &player);
    pa_buffer_attr attributes;
    std::memset(&attributes, 0xFF, sizeof attributes);
    attributes.tlength = uint32_t(pa_usec_to_bytes(40000, &sound.format));
    pa_stream_connect_playback(player.stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    pa_threaded_mainloop_unlock(player.loop);
}

} // namespace

int main(int argc, char** argv)
{
    const bool settler = argc > 1 && std::strcmp(argv[1], "--settler") == 0;
    const bool endsStreams = argc > 1 && std::strcmp(argv[1], "--ends-streams") == 0;
    const int firstFile = settler || endsStreams ? 2 : 1;
    if (argc <= firstFile) {
        std::fprintf(stderr, "usage: bare_sound [--settler|--ends-streams] FILE.wav...\n");
        return 2;
    }
    std::vector<Sound> sounds;
    for (int i = firstFile; i < argc; ++i)
        sounds.push_back(readWav(argv[i]));
    Player player;
    player.endsStreams = endsStreams;
    player.loop = pa_threaded_mainloop_new();
    const char* title = "bare sound client";
    if (endsStreams)
        title = "bare sound client, ends streams";
    if (settler)
        title = "bare sound settler";
    player.context = pa_context_new(pa_threaded_mainloop_get_api(player.loop), title);
    pa_context_set_state_callback(player.context, onContextState, &player);
    pa_threaded_mainloop_lock(player.loop);
    pa_threaded_mainloop_start(player.loop);
    if (pa_context_connect(player.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        std::fprintf(stderr, "bare_sound: no sound server\n");
        return 1;
    }
    for (pa_context_state_t state; (state = pa_context_get_state(player.context)) != PA_CONTEXT_READY;) {
        if (!PA_CONTEXT_IS_GOOD(state)) {
            std::fprintf(stderr, "bare_sound: the sound server refused the connection\n");
            return 1;
        }
        pa_threaded_mainloop_wait(player.loop);
    }
    pa_threaded_mainloop_unlock(player.loop);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bare_sound: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    // One below the other, so that each is clicked where nothing covers it.
    int16_t top = 0;
    if (endsStreams)
        top = 120;
    if (settler)
        top = 240;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, top, 160, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(title)), title);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_BUTTON_RELEASE) {
            const auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
            play(player, sounds[std::min(size_t(std::max(0, int(release->event_x)) / 6), sounds.size() - 1)]);
        }
        std::free(event);
    }
    return 0;
}
