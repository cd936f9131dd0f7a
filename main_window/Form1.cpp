#include "main_window/Form1.h"

#include "LessonWords.h"
#include "main_window/Announcer.h"
#include "Sites.h"
#include "assets/ApplicationIcon.h"
#include "about_window/Form2.h"
#include "main_window/KeypadNavigation.h"
#include "platform/forms/ImageView.h"
#include "platform/forms/MousePointer.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Skin.h"
#include "platform/sound/SndPlaySound.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/ApplicationDirectory.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/UnhandledErrors.h"
#include "system_services/Module1.h"
#include "system_services/OpenSite.h"
#include "system_services/SystemFunctions.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {
// Screen readers name a dash, a colon or a slash aloud; the Arabic comma they pass over, as a
// pause. Every text meant for the ear joins its parts with it.
const QString kPause = QStringLiteral("، ");

// How long after the lesson sound's end the screen reader confirms the lesson: the sound reaches
// the speakers a few tens of milliseconds after it starts, and its end must not be spoken over.
constexpr std::chrono::milliseconds kConfirmAfterSound{150};

// Said where no skin draws an invitation of its own in the empty frame.
const QString kInvitation = QStringLiteral("اضغط حرفًا لترى صورته وتسمع صوته");

const LessonWords& wordsOf(const LetterEntry& entry)
{
    return kLessonWords[size_t(entry.letter - 'A')];
}

// The lesson's words in the card's order, English first: "Apple، تفاحة".
QString lessonWords(const LetterEntry& entry)
{
    return QString::fromUtf8(wordsOf(entry).english) + kPause + QString::fromUtf8(wordsOf(entry).arabic);
}

// Withholds from screen readers the focus event of one widget while the focus moves to it, and
// passes on every other event.
class QuietFocus {
public:
    explicit QuietFocus(QWidget* widget)
    {
        s_quiet = widget;
        s_previous = QAccessible::installUpdateHandler(&QuietFocus::update);
    }
    ~QuietFocus()
    {
        QAccessible::installUpdateHandler(s_previous);
        s_quiet = nullptr;
    }
    QuietFocus(const QuietFocus&) = delete;
    QuietFocus& operator=(const QuietFocus&) = delete;

private:
    static void update(QAccessibleEvent* event)
    {
        if (event->type() == QAccessible::Focus && event->object() == s_quiet)
            return;
        QAccessible::installUpdateHandler(s_previous);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&QuietFocus::update);
    }

    static inline QWidget* s_quiet = nullptr;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
};

// Plays once, in the background: without SND_ASYNC the player ignores SND_LOOP (platform/README.md).
constexpr uint32_t kLessonSoundFlags = SND_LOOP | SND_NODEFAULT;

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The lesson's sound file in the file system's own encoding, so that a directory name in any script
// reaches the file unchanged.
QByteArray soundPathOf(const LetterEntry& entry)
{
    return QFile::encodeName(platform::applicationDirectory() + QDir::separator() + entry.soundFile());
}

// A letter key that runs `clicking` on the release that clicks it, before it says so. A push button
// repaints itself, released, before it tells of its click: with the skin that is half a millisecond
// between the child's release and a sound readied at the press, which only has to start.
class LetterKey : public QPushButton {
public:
    LetterKey(const QString& text, std::function<void()> clicking, QWidget* parent)
        : QPushButton(text, parent)
        , m_clicking(std::move(clicking))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The push button's own conditions for a click.
        if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint()))
            platform::runHandler(m_clicking);
        QPushButton::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_clicking;
};
} // namespace

Form1::Click Form1::clickHandler(std::string_view button)
{
    static constexpr std::pair<std::string_view, Click> handlers[] = {
        {"Command10", &Form1::Command10_Click},
        {"Command11", &Form1::Command11_Click},
        {"Command12", &Form1::Command12_Click},
        {"Command13", &Form1::Command13_Click},
        {"Command14", &Form1::Command14_Click},
    };
    for (const auto& [name, handler] : handlers)
        if (name == button)
            return handler;
    return nullptr;
}

Form1::Form1(QWidget* parent)
    : Form({.minimizeBox = true, .maximizeBox = false}, parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(Form1Design::kCaption));
    setAccessibleName(QStringLiteral("برنامج تعليم طربلون"));
    setWindowIcon(applicationIcon());
    setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    setClientSizeTwips(Form1Design::kClient.width, Form1Design::kClient.height);
    createControls();
    setTabOrder();
    createLetterShortcuts();
}

Form1::~Form1()
{
    delete m_about;
}

void Form1::createControls()
{
    Pic1 = new platform::PictureBox(this);
    Pic1->setObjectName(QStringLiteral("Pic1"));
    place(Pic1, Form1Design::kPic1);
    Pic1->setAccessibleName(QStringLiteral("صورة الدرس") + kPause + QStringLiteral("لا صورة بعد"));

    Img1 = new platform::ImageView(Pic1->client());
    Img1->setObjectName(QStringLiteral("Img1"));
    place(Img1, Form1Design::kImg1);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, Form1Design::kFrame1);

    QFont letterFont(QStringLiteral("Times New Roman"), 12, QFont::Bold);
    for (const LetterEntry& entry : kLetterCatalogue) {
        auto* button = new LetterKey(
            QString(QChar(entry.letter)), [this, &entry] { startCuedSound(entry); }, Frame1);
        button->setObjectName(QString::fromLatin1(entry.button));
        place(button, entry.box());
        button->setFont(letterFont);
        button->setAccessibleDescription(lessonWords(entry));
        button->installEventFilter(this);
        platform::connectHandler(button, &QPushButton::pressed, this, [this, &entry] { cueLesson(entry); });
        platform::connectHandler(button, &QPushButton::clicked, this, [this, &entry] {
            ShowLetter(entry);
            describeLesson(entry);
        });
        // A key released away from it is no click: its lesson is dropped once the release has
        // had its click, if any.
        connect(button, &QPushButton::released, this, [this, &entry] {
            QMetaObject::invokeMethod(
                this,
                [this, &entry] {
                    if (m_cuedEntry == &entry)
                        dropCuedLesson();
                },
                Qt::QueuedConnection);
        });
    }

    Skin1 = new platform::Skin(Frame1);
    Skin1->setObjectName(QStringLiteral("Skin1"));

    for (const CommandEntry& command : kCommandRow) {
        auto* button = new QPushButton(QString::fromUtf8(command.caption), Frame1);
        button->setObjectName(QString::fromLatin1(command.button));
        place(button, command.box);
        button->setToolTip(QString::fromUtf8(command.toolTip));
        // Without a description of its own a screen reader reads the tool tip.
        if (command.spoken)
            button->setAccessibleDescription(QString::fromUtf8(command.spoken));
        button->installEventFilter(this);
        platform::setMousePointer(button, command.pointer);
        platform::connectHandler(button, &QPushButton::clicked, this,
                                 [this, click = clickHandler(command.button)] { (this->*click)(); });
    }

    m_announcer = new Announcer(this);
    m_confirmation.setSingleShot(true);
    connect(&m_confirmation, &QTimer::timeout, this, [this] {
        if (!m_pendingConfirmation.isEmpty())
            m_announcer->announce(std::exchange(m_pendingConfirmation, QString()));
    });
    // The player tells when a lesson's sound starts, and how long it lasts; one that plays nothing
    // (a sound that cannot be read, no sound server) is confirmed at once.
    platform::winmm::onSoundStarted(this, [this](std::chrono::milliseconds length) {
        m_confirmation.start(length > std::chrono::milliseconds(0) ? length + kConfirmAfterSound : length);
    });
}

void Form1::setTabOrder()
{
    std::vector<std::pair<int, QWidget*>> stops{{Form1Design::kPic1TabIndex, Pic1}};
    for (const LetterEntry& entry : kLetterCatalogue)
        stops.emplace_back(entry.tabIndex, findChild<QWidget*>(QString::fromLatin1(entry.button)));
    for (const CommandEntry& command : kCommandRow)
        stops.emplace_back(command.tabIndex, findChild<QWidget*>(QString::fromLatin1(command.button)));
    std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].second, stops[i].second);
    // The focus starts on the lowest tab index that can take it; the frame (0) cannot.
    stops.front().second->setFocus();
}

void Form1::createLetterShortcuts()
{
    // A letter typed anywhere in the window presses its key, focus and all, as a click does. Qt
    // matches the shortcut against every layout the keyboard has, so with an Arabic layout active
    // the key that carries the Latin letter still presses it.
    for (const LetterEntry& entry : kLetterCatalogue) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(entry.button));
        const int key = Qt::Key_A + (entry.letter - 'A');
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys({QKeySequence(key), QKeySequence(Qt::SHIFT | key)});
        shortcut->setContext(Qt::WindowShortcut);
        // A held key is one press: the keyboard's repeats would restart the lesson many times a
        // second, and a child holding the key would hear only the silence each sound opens with.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, button, [button] {
            // A screen reader would read the key as the focus lands on it, over the lesson's
            // sound and before the lesson's own confirmation, which says the same.
            {
                QuietFocus quiet(button);
                button->setFocus(Qt::ShortcutFocusReason);
            }
            button->click();
        });
    }
}

void Form1::describeLesson(const LetterEntry& entry)
{
    const QString arabic = QString::fromUtf8(wordsOf(entry).arabic);
    const QString english = QString::fromUtf8(wordsOf(entry).english);
    const QString letter = QStringLiteral("الحرف ") + QChar(entry.letter);
    Pic1->setAccessibleName(QStringLiteral("صورة الدرس") + kPause + arabic + kPause + english);
    Pic1->setAccessibleDescription(letter);
    // The invitation has served once a lesson has been given.
    setAccessibleDescription(QString());

    // The confirmation waits for the lesson's sound to end, as the player tells it (the timer is
    // started then); a newer lesson replaces one not yet spoken.
    m_pendingConfirmation = letter + kPause + lessonWords(entry);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys move over the keypad as it looks, not along the tab order that buttons
    // follow by themselves; at the keypad's edge the focus stays.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isArrow(key->key()) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (QWidget* next = keypadNeighbour(static_cast<QWidget*>(watched), key->key()))
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void Form1::changeEvent(QEvent* event)
{
    Form::changeEvent(event);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Newer screen readers (Orca 48, beside Qt 6.8 on Debian 13) speak a window's name as it is
    // activated but not its description: until the first lesson the invitation is announced
    // with it, as the older ones (Orca 43, beside Qt 6.4) read it from the description.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !accessibleDescription().isEmpty())
        m_announcer->announce(accessibleDescription());
#endif
}

QWidget* Form1::keypadNeighbour(const QWidget* from, int key) const
{
    const QList<QPushButton*> keys = Frame1->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    std::vector<QPoint> centres;
    centres.reserve(size_t(keys.size()));
    for (const QPushButton* candidate : keys)
        centres.push_back(candidate->geometry().center());
    const std::optional<size_t> next = ::keypadNeighbour(from->geometry().center(), centres, key);
    return next ? keys[qsizetype(*next)] : nullptr;
}

void Form1::Form_Load()
{
    Skin1->Invoke(platform::Skin::kApplySkin, {platform::Variant::fromI4(hWnd())});
    // The empty frame's invitation, as the skin draws it, is read with the window as it opens.
    // The skin gives the frame its hint as the frame is polished.
    Pic1->ensurePolished();
    setAccessibleDescription(Pic1->hint().isEmpty() ? kInvitation : Pic1->hint());
    Pic1->setAccessibleDescription(accessibleDescription());
    Module1::RegisterTrayIcon(hWnd(), platform::iconHandle(windowIcon()));
    // The sound output readies the first press's stream for the lesson sounds' layout, which every
    // letter shares with the first.
    platform::winmm::expectSound(soundPathOf(kLetterCatalogue.front()).constData());
}

// A child holds a key down for a tenth of a second or so before the release that clicks it. The
// lesson is readied in that time: its sound is read and handed to the sound server, which holds it
// silent, and its picture is decoded for the frame. The click then has only to start the one and
// show the other. Nothing shows or sounds here: a key released away from it is no lesson. A
// lesson whose picture cannot be shown is left whole to the click, which says why and plays
// nothing.
void Form1::cueLesson(const LetterEntry& entry)
{
    dropCuedLesson();
    const QString directory = platform::applicationDirectory();
    try {
        platform::Picture picture = platform::LoadPicture(directory + QDir::separator() + entry.pictureFile());
        m_cuedEntry = &entry;
        // Before the picture's decoding, so that the server creates the stream meanwhile.
        platform::winmm::cueSound(soundPathOf(entry).constData(), kLessonSoundFlags);
        Img1->preparePicture(picture);
    } catch (...) {
        dropCuedLesson();
    }
}

// The lesson's key released over it: the sound its press readied starts now, and its lesson
// follows with the key's click.
void Form1::startCuedSound(const LetterEntry& entry)
{
    if (!isReadied(entry) || m_cuedSoundStarted)
        return;
    m_cuedSoundStarted = true;
    sndPlaySoundA(soundPathOf(entry).constData(), kLessonSoundFlags);
}

bool Form1::isReadied(const LetterEntry& entry) const
{
    return m_cuedEntry == &entry && !Img1->preparedPicture().isNull();
}

void Form1::dropCuedLesson()
{
    m_cuedEntry = nullptr;
    m_cuedSoundStarted = false;
    Img1->preparePicture(platform::Picture());
    platform::winmm::dropCuedSound();
}

void Form1::ShowLetter(const LetterEntry& entry)
{
    const QString directory = platform::applicationDirectory();
    const QString picturePath = directory + QDir::separator() + entry.pictureFile();
    // The lesson readied while its key was down stays readied until its sound has started, so that
    // a lesson that fails on the way is dropped with its key's release.
    const bool cued = isReadied(entry);
    const platform::Picture picture = cued ? Img1->preparedPicture() : platform::LoadPicture(picturePath);
    // Stretched before it takes the picture, the view decodes it once, at the frame's size. A view
    // not yet stretched, as before the first lesson, would decode the whole picture at its own size
    // and then again for the frame, which delays the sound and holds a large photograph at full size
    // in memory. A picture that cannot be decoded leaves the view as it was.
    const bool stretched = Img1->stretch();
    Img1->setStretch(true);
    try {
        Img1->setPicture(picture);
    } catch (...) {
        Img1->setStretch(stretched);
        throw;
    }
    Img1->resize(Pic1->width(), Img1->height());
    Img1->resize(Img1->width(), Pic1->height());
    Img1->move(Img1->x(), 0);

    // The child sees the picture before it hears the sound: the frame is painted and handed to the
    // screen within the lesson, not when the event loop comes round. A sound readied at the key's
    // press only has to start, and reaches the speakers a sink's latency later (ten milliseconds
    // and more), so it starts first, on the click's release when it came from the pointer
    // (startCuedSound); one still to be read would hold the picture up, so it follows the painted
    // frame.
    if (!cued)
        Img1->repaint();
    if (!m_cuedSoundStarted)
        sndPlaySoundA(soundPathOf(entry).constData(), kLessonSoundFlags);
    m_cuedEntry = nullptr;
    m_cuedSoundStarted = false;
    if (cued)
        Img1->repaint();
}

void Form1::Command10_Click()
{
    // A closed About window is hidden until its deletion comes round; it never shows again.
    if (!m_about || m_about->isHidden())
        m_about = new Form2;
    m_about->Show();
}

void Form1::Command11_Click()
{
    OpenSite(AuthorSite, hWnd());
}

void Form1::Command12_Click()
{
    OpenSite(LibrarySite, hWnd());
}

void Form1::Command13_Click()
{
    OpenSite(SeminarySite, hWnd());
}

void Form1::Command14_Click()
{
    platform::MsgBox(QStringLiteral("زنكلوني يتمنى لكم الفائدة ويسألكم الدعاء"), platform::vbOKOnly,
                     QStringLiteral("مكتبة زنكلوني للمعلومات الدينية"));
    platform::End();
}
