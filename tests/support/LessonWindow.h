#pragma once

#include "main_window/Form1.h"
#include "main_window/Form1Design.h"
#include "support/Fixtures.h"
#include "support/RecordingAudioOutput.h"
#include "support/SoundFiles.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace support {

// Twenty-six lessons in a directory of their own: a small white picture each, and for the i-th
// letter distinctSamples(frames, 1, i) at the given rate, so that a test can tell which sound played.
inline bool writeLessons(const QTemporaryDir& directory, int frames, int rate = 22050)
{
    if (!directory.isValid())
        return false;
    for (int i = 0; i < 26; ++i) {
        const LetterEntry& entry = kLetterCatalogue[size_t(i)];
        if (!writeJpeg(directory.filePath(entry.pictureFile()), filledImage(QSize(16, 16), Qt::white))
            || !writeWav16(directory.filePath(entry.soundFile()), distinctSamples(frames, 1, i), rate))
            return false;
    }
    return true;
}

// The main window over a lesson directory, shown and made active, with its sound recorded and its
// errors caught. Made in a test's init() and dropped in its cleanup(): the window goes first, then
// what it was given.
struct LessonWindow {
    explicit LessonWindow(const QString& lessons)
        : directory(lessons)
    {
        form->Show();
        QApplication::setActiveWindow(form.get());
    }

    ScopedApplicationDirectory directory;
    ScopedRecordingOutput sound;
    ScopedErrorRecorder errors;
    std::unique_ptr<Form1> form = std::make_unique<Form1>();
};

} // namespace support
