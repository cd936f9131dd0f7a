#include "platform/sound/AudioOutput.h"

#include "platform/Diagnostics.h"
#include "platform/sound/PulseLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace platform {
namespace {

// The sound servers that speak the client library's protocol, which buffer alike in name only.
enum class SoundServer { Unknown,
                         PulseAudio,
                         PipeWire };

// How the stream asks to be buffered, chosen from measurement on PulseAudio 16 and on PipeWire
// 0.3.65's PulseAudio service with two busy loops beside the program:
// - the target is four seconds, the longest a lesson may last: the server asks for the whole clip
//   at once and holds it, so no refill can come late however busy the machine. The 40 ms target
//   this replaces (30 ms granted, refilled every 10 ms) lost stretches of speech on both servers;
// - early requests, not latency adjustment, which would make the four seconds the sink's latency:
//   both servers take the refill size for the stream's latency instead, and that is what the
//   first sample waits for. PulseAudio takes it as the sink's latency: 10 ms hold there. PipeWire
//   takes it as the period of its whole graph, which must then run on time every period: at 10 and
//   20 ms a heavily loaded machine still broke lessons up there (21 of 26 whole, 9 of 10), at 40 ms
//   it did not. The click to the first audible sample came out the same at 20 and at 40 ms
//   (39-41 ms), so PipeWire keeps the margin. On a machine three times slower even 40 ms broke
//   lessons there (no run of six lessons whole, in six runs; a 25 ms gap now and then with no load
//   at all), where a stream that asks for no early requests, as a plain player does, kept them
//   whole (six runs of seven): PipeWire then takes the stream's latency from its target, capped at
//   the longest the server allows. So only PulseAudio gets early requests. A server that does not
//   give its name is given PipeWire's, the safe side.
// Traded: the server holds up to four seconds of a clip (172 KiB of a lesson) in place of 40 ms.
pa_buffer_attr bufferAttributes(const PulseLibrary* pa, const pa_sample_spec& format, SoundServer server)
{
    const pa_usec_t refill = server == SoundServer::PulseAudio ? 10'000 : 40'000;
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(pa->usec_to_bytes(4'000'000, &format));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(pa->usec_to_bytes(refill, &format));
    attributes.fragsize = uint32_t(-1);
    return attributes;
}

// How a cued stream is held silent until started. PulseAudio takes the clip into a corked stream,
// which starts with one message. PipeWire 1.4 creates a stream 13-25 ms after it is asked, often
// after the key's release, and a corked stream then waits a further round for its uncorking
// (click to speech 1.08 times a bare client's, the first click 1.18): there the stream is created
// running and is given no data until it starts, so that one started before it exists plays as
// soon as it does, like a new stream. Even so, a stream created at the press was rarely there by
// the release, and the click went no quicker than a bare client's (1.01 times). So on PipeWire the
// press's stream is made before the press: a spare one, corked and empty, of the format of the
// clip played last. A cue uncorks it and holds it running and unfed; the release then has only to
// give it the clip (0.65 times a bare client's on PipeWire 1.4). Corked, the spare keeps no sink
// awake. On both servers a played stream goes once its clip has played: a played stream kept
// corked for the next press made the next one slower on PipeWire (1.09 times) and on PulseAudio
// (1.26 times), where a stream created at the press is there in time.
bool holdsByCorking(SoundServer server)
{
    return server == SoundServer::PulseAudio;
}

pa_stream_flags_t streamFlags(SoundServer server, bool corked)
{
    const int early = server == SoundServer::PulseAudio ? PA_STREAM_EARLY_REQUESTS : PA_STREAM_NOFLAGS;
    return pa_stream_flags_t(early | (corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
}

// How long a clip waits for a connection that is under way before it is dropped: a sound that came
// later than this would no longer belong to the picture on the screen.
constexpr std::chrono::milliseconds kConnectionWait{500};

class PulseAudioOutput;

// One clip on its way to the server, in a stream of its own. Everything in it is touched only under
// the main loop's lock: by the stream's callbacks, which the client library's thread runs with
// the lock held, and by the output, which takes the lock.
struct Playback {
    PulseAudioOutput* owner = nullptr;
    pa_stream* stream = nullptr;
    std::shared_ptr<const PcmClip> clip;
    size_t position = 0; // bytes into the clip
    bool loop = false;
    // Cued: held silent until started (holdsByCorking), corked and filled or running and unfed.
    // A stream started before the server has created it is let go once it has. A spare stream
    // (PulseAudioOutput::m_spare) is held, corked, with no clip.
    bool held = false;
    bool corked = false;
    pa_operation* drain = nullptr;
    pa_sample_spec format{};
};

// Holds the main loop's lock for a scope, unless the scope runs on the main loop's own thread,
// which holds it already.
class MainloopLock {
public:
    MainloopLock(const PulseLibrary* pa, pa_threaded_mainloop* mainloop)
        : m_pa(pa)
        , m_mainloop(pa->threaded_mainloop_in_thread(mainloop) ? nullptr : mainloop)
    {
        if (m_mainloop)
            m_pa->threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock()
    {
        if (m_mainloop)
            m_pa->threaded_mainloop_unlock(m_mainloop);
    }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    const PulseLibrary* m_pa;
    pa_threaded_mainloop* m_mainloop;
};

// Plays through the sound server with a threaded main loop: the server's requests for data are
// answered on the client library's thread from the clip in memory, so a busy window never lets a
// sound run dry. The caller's thread never waits for the server either: it only leaves the clip
// for the main loop's thread, which connects (or connects again), creates the stream and feeds it.
// A server that does not answer (stopped, or hung) therefore costs a press its sound, never the
// window its responsiveness. Teardown never runs the program's event loop and never waits for the
// server: under the main loop's lock it detaches the stream's callbacks, cancels its pending drain
// and drops it, so that no callback can run afterwards with the playback it was given, whichever
// thread tears down. A cued clip gets a stream of its own beside the one that plays, held silent
// until started (holdsByCorking): a press's sound then starts on the release with one message, or
// its data, where a new stream would wait for its creation and its first request for data. On
// PipeWire the cue takes the spare stream made when the last clip had played, if it fits.
class PulseAudioOutput : public AudioOutput {
public:
    ~PulseAudioOutput() override
    {
        if (!m_mainloop)
            return;
        {
            MainloopLock lock(m_pa, m_mainloop);
            pa_mainloop_api* api = m_pa->threaded_mainloop_get_api(m_mainloop);
            api->defer_free(m_wake);
            m_waiting.reset();
            m_waitingCue.reset();
            endPlayback(m_playback);
            endPlayback(m_cued);
            endPlayback(m_spare);
            dropContext();
        }
        m_pa->threaded_mainloop_stop(m_mainloop);
        m_pa->threaded_mainloop_free(m_mainloop);
    }

    void prepare(PcmFormat likely) override
    {
        if (!startMainloop())
            return;
        MainloopLock lock(m_pa, m_mainloop);
        m_likely = streamFormatOf(likely);
        wakeMainloop();
    }

    // Hands the clip to the main loop's thread and returns. True when it goes to a connection that
    // is up or under way; false when the last connection has failed or ended, in which case a new
    // one is begun and the clip waits for it all the same, so the press after a server comes back
    // plays.
    bool play(std::shared_ptr<const PcmClip> clip, bool loop) override
    {
        stop();
        if (!playable(clip) || !startMainloop())
            return false;
        MainloopLock lock(m_pa, m_mainloop);
        m_waiting = WaitingClip{std::move(clip), loop, std::chrono::steady_clock::now() + kConnectionWait};
        wakeMainloop();
        return connectionGood();
    }

    void stop() override
    {
        if (!m_mainloop)
            return;
        MainloopLock lock(m_pa, m_mainloop);
        m_waiting.reset();
        endPlayback(m_playback);
    }

    // The stream is created beside whatever plays and held silent until started.
    bool cue(std::shared_ptr<const PcmClip> clip, bool loop) override
    {
        dropCued();
        if (!playable(clip) || !startMainloop())
            return false;
        MainloopLock lock(m_pa, m_mainloop);
        if (takeSpare(clip, loop))
            return true;
        m_waitingCue = WaitingClip{std::move(clip), loop, {}};
        wakeMainloop();
        return connectionGood();
    }

    bool startCued() override
    {
        if (!m_mainloop)
            return false;
        MainloopLock lock(m_pa, m_mainloop);
        m_waiting.reset();
        endPlayback(m_playback);
        if (m_waitingCue) {
            // Not created yet: it is created playing.
            m_waiting = std::exchange(m_waitingCue, std::nullopt);
            m_waiting->deadline = std::chrono::steady_clock::now() + kConnectionWait;
            wakeMainloop();
            return connectionGood();
        }
        if (!m_cued)
            return false;
        m_playback = std::exchange(m_cued, nullptr);
        m_playback->held = false;
        const bool ready = m_pa->stream_get_state(m_playback->stream) == PA_STREAM_READY;
        qCDebug(log::sound) << "cued stream started" << (ready ? "" : "before the server created it");
        if (ready)
            letGo(m_playback);
        return true;
    }

    void dropCued() override
    {
        if (!m_mainloop)
            return;
        MainloopLock lock(m_pa, m_mainloop);
        m_waitingCue.reset();
        keepAsSpare(m_cued);
    }

private:
    static bool playable(const std::shared_ptr<const PcmClip>& clip)
    {
        return clip && !clip->samples.empty() && clip->channels >= 1 && clip->channels <= int(PA_CHANNELS_MAX);
    }

    // Under the lock: whether the clip goes to a connection that is up or under way.
    bool connectionGood() const { return !m_context || PA_CONTEXT_IS_GOOD(m_pa->context_get_state(m_context)); }

    // The library is loaded and the main loop's thread started on first need; a machine without
    // the library simply has no sound.
    bool startMainloop()
    {
        if (m_mainloop)
            return true;
        m_pa = pulseLibrary();
        if (!m_pa)
            return false;
        pa_threaded_mainloop* mainloop = m_pa->threaded_mainloop_new();
        if (!mainloop)
            return false;
        m_pa->threaded_mainloop_set_name(mainloop, "tarbalun-sound");
        // Enabled by the caller's thread, run on the main loop's: the one way work crosses over.
        pa_mainloop_api* api = m_pa->threaded_mainloop_get_api(mainloop);
        m_wake = api->defer_new(api, &PulseAudioOutput::woken, this);
        if (m_wake)
            api->defer_enable(m_wake, 0);
        if (!m_wake || m_pa->threaded_mainloop_start(mainloop) < 0) {
            if (m_wake)
                api->defer_free(m_wake);
            m_wake = nullptr;
            m_pa->threaded_mainloop_free(mainloop);
            return false;
        }
        m_mainloop = mainloop;
        return true;
    }

    // Under the lock: the main loop's thread runs serve() at its next turn.
    void wakeMainloop() { m_pa->threaded_mainloop_get_api(m_mainloop)->defer_enable(m_wake, 1); }

    // On the main loop's thread, under the lock. A connection that failed or ended (the server went
    // away) is replaced by a new attempt, so a server that comes or comes back is found on the next
    // press; a waiting clip starts once the connection is up.
    void serve()
    {
        if (m_context && !PA_CONTEXT_IS_GOOD(m_pa->context_get_state(m_context)))
            dropContext();
        if (!m_context && !startContext()) {
            m_waiting.reset();
            m_waitingCue.reset();
            return;
        }
        // The stream's buffering waits for the server's name, which comes one answer after the
        // connection.
        if (m_pa->context_get_state(m_context) != PA_CONTEXT_READY || m_server == SoundServer::Unknown)
            return;
        // The spare for the first press, made once connected.
        if (std::optional<pa_sample_spec> likely = std::exchange(m_likely, std::nullopt))
            makeSpare(*likely);
        const auto now = std::chrono::steady_clock::now();
        if (std::optional<WaitingClip> waiting = std::exchange(m_waiting, std::nullopt); waiting && now <= waiting->deadline)
            startStream(std::move(waiting->clip), waiting->loop, m_playback, false);
        // A cue waits for the connection however long: it is silent until started, and then
        // only a clip to play has a deadline.
        if (std::optional<WaitingClip> cue = std::exchange(m_waitingCue, std::nullopt))
            startStream(std::move(cue->clip), cue->loop, m_cued, true);
    }

    // On the main loop's thread, under the lock, connected. The server creates the stream and
    // asks for data without anyone waiting for it. The playback goes into `slot`, empty.
    void startStream(std::shared_ptr<const PcmClip> clip, bool loop, Playback*& slot, bool corked)
    {
        endPlayback(slot);
        const std::optional<pa_sample_spec> sampleFormat = streamFormatOf({clip->sampleRate, clip->channels});
        if (!sampleFormat) {
            qCDebug(log::sound) << "no stream for" << clip->sampleRate << "Hz," << clip->channels << "channels";
            return;
        }
        qCDebug(log::sound) << "stream:" << clip->length().count() << "ms at" << clip->sampleRate << "Hz,"
                            << clip->channels << "channels" << (loop ? "looping" : "once") << (corked ? "cued" : "");
        auto playback = std::make_unique<Playback>();
        playback->clip = std::move(clip);
        playback->loop = loop;
        playback->held = corked;
        playback->corked = corked && holdsByCorking(m_server);
        connectStream(std::move(playback), *sampleFormat, slot);
    }

    // The stream's format for a layout; none for a layout the client library refuses.
    std::optional<pa_sample_spec> streamFormatOf(PcmFormat format) const
    {
        pa_sample_spec streamFormat{};
        streamFormat.format = PA_SAMPLE_S16NE;
        streamFormat.rate = uint32_t(format.sampleRate);
        streamFormat.channels = uint8_t(format.channels);
        if (format.sampleRate <= 0 || format.channels <= 0 || format.channels > int(PA_CHANNELS_MAX)
            || !m_pa->sample_spec_valid(&streamFormat))
            return std::nullopt;
        return streamFormat;
    }

    // On the main loop's thread, under the lock, connected: the playback's stream, into `slot`.
    void connectStream(std::unique_ptr<Playback> playback, const pa_sample_spec& sampleFormat, Playback*& slot)
    {
        pa_channel_map map;
        m_pa->channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
        playback->owner = this;
        playback->format = sampleFormat;
        playback->stream = m_pa->stream_new(m_context, "letter", &sampleFormat, &map);
        if (!playback->stream)
            return;
        slot = playback.release();
        m_pa->stream_set_state_callback(slot->stream, &PulseAudioOutput::streamStateChanged, slot);
        m_pa->stream_set_write_callback(slot->stream, &PulseAudioOutput::streamWantsData, slot);
        const pa_buffer_attr attributes = bufferAttributes(m_pa, sampleFormat, m_server);
        if (m_pa->stream_connect_playback(slot->stream, nullptr, &attributes,
                                          streamFlags(m_server, slot->corked), nullptr, nullptr)
            < 0)
            endPlayback(slot);
    }

    // Under the lock, connected: a spare stream of the format for the next cue, where streams
    // are held running (PipeWire), if there is none yet.
    void makeSpare(const pa_sample_spec& sampleFormat)
    {
        if (m_spare || !m_context || m_pa->context_get_state(m_context) != PA_CONTEXT_READY || holdsByCorking(m_server))
            return;
        auto playback = std::make_unique<Playback>();
        playback->held = true;
        playback->corked = true;
        connectStream(std::move(playback), sampleFormat, m_spare);
    }

    // Under the lock: a cued stream that was never given data is corked and kept as the spare.
    void keepAsSpare(Playback*& slot)
    {
        Playback* playback = slot;
        if (!playback || m_spare || holdsByCorking(m_server) || m_pa->stream_get_state(playback->stream) != PA_STREAM_READY) {
            endPlayback(slot);
            return;
        }
        if (pa_operation* operation = m_pa->stream_cork(playback->stream, 1, nullptr, nullptr))
            m_pa->operation_unref(operation);
        playback->clip.reset();
        playback->corked = true;
        m_spare = std::exchange(slot, nullptr);
    }

    // Under the lock: the spare, if it is ready and of the clip's format, is uncorked and cued
    // with the clip, running unfed until started.
    bool takeSpare(std::shared_ptr<const PcmClip>& clip, bool loop)
    {
        if (!m_spare || m_pa->stream_get_state(m_spare->stream) != PA_STREAM_READY
            || m_spare->format.rate != uint32_t(clip->sampleRate) || m_spare->format.channels != clip->channels)
            return false;
        if (pa_operation* operation = m_pa->stream_cork(m_spare->stream, 0, nullptr, nullptr))
            m_pa->operation_unref(operation);
        m_cued = std::exchange(m_spare, nullptr);
        m_cued->corked = false;
        m_cued->clip = std::move(clip);
        m_cued->loop = loop;
        qCDebug(log::sound) << "cued on the spare stream";
        return true;
    }

    // Under the lock, the stream ready: lets a cued playback go. It is uncorked, or given what the
    // server has asked for; a clip the server then holds whole is drained at once, as feed() would
    // have, so that it starts however short.
    void letGo(Playback* playback)
    {
        if (playback->corked) {
            if (pa_operation* operation = m_pa->stream_cork(playback->stream, 0, nullptr, nullptr))
                m_pa->operation_unref(operation);
        }
        const size_t wanted = m_pa->stream_writable_size(playback->stream);
        if (wanted != size_t(-1) && wanted > 0)
            feed(playback, wanted);
        drainWhenWritten(playback);
    }

    // Under the lock: writes up to `wanted` bytes of the clip, looping if it loops.
    void feed(Playback* playback, size_t wanted)
    {
        const char* bytes = reinterpret_cast<const char*>(playback->clip->samples.data());
        const size_t size = playback->clip->samples.size() * sizeof(int16_t);
        while (wanted > 0) {
            if (playback->position == size) {
                if (!playback->loop)
                    break;
                playback->position = 0;
            }
            const size_t chunk = std::min(wanted, size - playback->position);
            // The library copies the data: the clip may go before the server plays them.
            if (m_pa->stream_write(playback->stream, bytes + playback->position, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            playback->position += chunk;
            wanted -= chunk;
        }
    }

    // Under the lock.
    void drainWhenWritten(Playback* playback)
    {
        if (!playback->loop && !playback->held && !playback->drain
            && playback->position == playback->clip->samples.size() * sizeof(int16_t))
            playback->drain = m_pa->stream_drain(playback->stream, &PulseAudioOutput::streamDrained, playback);
    }

    // On the main loop's thread, under the lock. Begins connecting to the server without waiting
    // for it. A connection that fails at once stays, failed, so that the next press learns of it.
    bool startContext()
    {
        m_context = m_pa->context_new(m_pa->threaded_mainloop_get_api(m_mainloop), "tarbalun");
        if (!m_context)
            return false;
        m_pa->context_set_state_callback(m_context, &PulseAudioOutput::contextStateChanged, this);
        // No server is started on the program's behalf: without one the program is silent.
        return m_pa->context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    }

    // Under the lock.
    void dropContext()
    {
        if (!m_context)
            return;
        endPlayback(m_playback);
        endPlayback(m_cued);
        endPlayback(m_spare);
        if (m_serverQuery) {
            m_pa->operation_cancel(m_serverQuery);
            m_pa->operation_unref(m_serverQuery);
            m_serverQuery = nullptr;
        }
        m_server = SoundServer::Unknown;
        m_pa->context_set_state_callback(m_context, nullptr, nullptr);
        m_pa->context_disconnect(m_context);
        m_pa->context_unref(m_context);
        m_context = nullptr;
    }

    // Under the lock. After it no callback of the stream runs again.
    void endPlayback(Playback*& slot)
    {
        Playback* playback = std::exchange(slot, nullptr);
        if (!playback)
            return;
        if (playback->drain) {
            m_pa->operation_cancel(playback->drain);
            m_pa->operation_unref(playback->drain);
        }
        m_pa->stream_set_write_callback(playback->stream, nullptr, nullptr);
        if (m_pa->stream_get_state(playback->stream) == PA_STREAM_CREATING) {
            // The server has not answered the stream's creation yet, and a stream without its
            // answer cannot be disconnected: left alone it would stay on the server, silent, for
            // the program's life. It goes as soon as the answer comes. Its callback is given the
            // library's table, which lives as long as the process, not the playback.
            m_pa->stream_set_state_callback(playback->stream, &PulseAudioOutput::retireStream,
                                            const_cast<PulseLibrary*>(m_pa));
        } else {
            m_pa->stream_set_state_callback(playback->stream, nullptr, nullptr);
            if (m_pa->stream_get_state(playback->stream) == PA_STREAM_READY)
                m_pa->stream_disconnect(playback->stream);
            m_pa->stream_unref(playback->stream);
        }
        delete playback;
    }

    // The callbacks below run on the main loop's thread, with the lock held.

    static void woken(pa_mainloop_api* api, pa_defer_event* event, void* userdata)
    {
        api->defer_enable(event, 0);
        static_cast<PulseAudioOutput*>(userdata)->serve();
    }

    // A clip waiting for a connection that fails is dropped: the next press tries again.
    static void contextStateChanged(pa_context* context, void* userdata)
    {
        auto* output = static_cast<PulseAudioOutput*>(userdata);
        const pa_context_state_t state = output->m_pa->context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            if (output->m_server == SoundServer::Unknown && !output->m_serverQuery)
                output->m_serverQuery = output->m_pa->context_get_server_info(context, &PulseAudioOutput::serverNamed, output);
            output->serve();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            qCDebug(log::sound) << "the connection to the sound server failed or ended, state" << int(state);
            output->m_waiting.reset();
            output->m_waitingCue.reset();
        }
    }

    static void serverNamed(pa_context*, const pa_server_info* info, void* userdata)
    {
        auto* output = static_cast<PulseAudioOutput*>(userdata);
        // PipeWire's service names itself "PulseAudio (on PipeWire 0.3.65)"; a server that gives
        // no name gets PipeWire's buffering, the safe side.
        const bool pulseAudio = info && info->server_name && !std::strstr(info->server_name, "PipeWire");
        output->m_server = pulseAudio ? SoundServer::PulseAudio : SoundServer::PipeWire;
        qCDebug(log::sound) << "connected to" << (info && info->server_name ? info->server_name : "a nameless server")
                            << (pulseAudio ? "(PulseAudio's buffering)" : "(PipeWire's buffering)");
        output->m_pa->operation_unref(output->m_serverQuery);
        output->m_serverQuery = nullptr;
        output->serve();
    }

    static void streamStateChanged(pa_stream* stream, void* userdata)
    {
        auto* playback = static_cast<Playback*>(userdata);
        PulseAudioOutput* output = playback->owner;
        const pa_stream_state_t state = output->m_pa->stream_get_state(stream);
        Playback** slot = output->slotOf(playback);
        if (!slot)
            return;
        if (!PA_STREAM_IS_GOOD(state))
            output->endPlayback(*slot);
        if (state != PA_STREAM_READY)
            return;
        qCDebug(log::sound) << "stream ready" << (playback->held ? "(cued)" : "");
        if (playback->corked && !playback->held)
            output->letGo(playback);
    }

    // A stream cut before the server had created it: disconnected once created, released once gone.
    static void retireStream(pa_stream* stream, void* userdata)
    {
        const auto* pa = static_cast<const PulseLibrary*>(userdata);
        switch (pa->stream_get_state(stream)) {
        case PA_STREAM_READY:
            pa->stream_disconnect(stream);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            pa->stream_set_state_callback(stream, nullptr, nullptr);
            pa->stream_unref(stream);
            break;
        default:
            break;
        }
    }

    // A held stream that is not corked is given nothing until it starts (holdsByCorking).
    static void streamWantsData(pa_stream*, size_t wanted, void* userdata)
    {
        auto* playback = static_cast<Playback*>(userdata);
        if (!playback->clip || (playback->held && !playback->corked))
            return;
        playback->owner->feed(playback, wanted);
        // The clip is all with the server: the stream ends once the server has played it, so that
        // the last syllable is heard whole. A clip shorter than the server's start threshold starts
        // here too. A cued clip is drained once started: the server would not wait for a corked
        // stream's end.
        playback->owner->drainWhenWritten(playback);
    }

    static void streamDrained(pa_stream*, int, void* userdata)
    {
        auto* playback = static_cast<Playback*>(userdata);
        PulseAudioOutput* output = playback->owner;
        // The operation is finishing: it is released, not cancelled.
        output->m_pa->operation_unref(playback->drain);
        playback->drain = nullptr;
        if (output->m_playback != playback)
            return;
        const pa_sample_spec format = playback->format;
        output->endPlayback(output->m_playback);
        output->makeSpare(format);
    }

    Playback** slotOf(const Playback* playback)
    {
        for (Playback** slot : {&m_playback, &m_cued, &m_spare}) {
            if (*slot == playback)
                return slot;
        }
        return nullptr;
    }

    // A clip given while no connection is up, kept until one is or until its deadline (a cue's
    // deadline starts with it).
    struct WaitingClip {
        std::shared_ptr<const PcmClip> clip;
        bool loop = false;
        std::chrono::steady_clock::time_point deadline;
    };

    const PulseLibrary* m_pa = nullptr;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_defer_event* m_wake = nullptr;
    // Under the main loop's lock.
    pa_context* m_context = nullptr;
    Playback* m_playback = nullptr;
    std::optional<WaitingClip> m_waiting;
    Playback* m_cued = nullptr; // held silent until started or dropped
    Playback* m_spare = nullptr; // PipeWire: corked, no clip, for the next cue
    std::optional<pa_sample_spec> m_likely; // until connected
    std::optional<WaitingClip> m_waitingCue;
    pa_operation* m_serverQuery = nullptr;
    SoundServer m_server = SoundServer::Unknown;
};

} // namespace

std::unique_ptr<AudioOutput> makeDeviceAudioOutput()
{
    return std::make_unique<PulseAudioOutput>();
}

} // namespace platform
