#include "about_window/Form2.h"

#include "Sites.h"
#include "about_window/Form2Design.h"
#include "assets/ApplicationIcon.h"
#include "platform/forms/MousePointer.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Skin.h"
#include "platform/forms/SkinLabel.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/UnhandledErrors.h"
#include "system_services/OpenSite.h"

#include <QColor>
#include <QFont>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>

namespace {

// The tab indexes run from the bottom line up; the lines are created in that order so that Qt's
// focus chain, which follows creation, follows the tab indexes.
constexpr bool tabIndexesRunUpward()
{
    for (size_t i = 1; i < kCredits.size(); ++i)
        if (kCredits[i].tabIndex != kCredits[i - 1].tabIndex - 1)
            return false;
    return true;
}
static_assert(tabIndexesRunUpward());

// &H00004000&: the bytes are blue, green, red.
constexpr QRgb kFrame2ForeColor = qRgb(0x00, 0x40, 0x00);

constexpr QSize kPortraitSize(100, 150);

QFont creditFont()
{
    // The lines ask for "MS Sans Serif" in the Arabic character set. Where that face stands in
    // for a font without Arabic glyphs, the Arabic face next in the list serves the Arabic text.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans Arabic")});
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

Form2::Form2(QWidget* parent)
    : Form({.minimizeBox = false, .maximizeBox = false}, parent)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(Form2Design::kCaption));
    setWindowIcon(applicationIcon());
    setClientSizeTwips(Form2Design::kClient.width, Form2Design::kClient.height);
    createControls();
}

void Form2::createControls()
{
    Pictuer1 = new platform::PictureBox(this);
    Pictuer1->setObjectName(QStringLiteral("Pictuer1"));
    place(Pictuer1, Form2Design::kPictuer1);
    layoutScaled(layoutScale());
    Pictuer1->setToolTip(QString::fromUtf8(Form2Design::kPictuer1ToolTip));
    Pictuer1->setAccessibleName(QString::fromUtf8(Form2Design::kPictuer1Name));
    Pictuer1->setAccessibleDescription(QString::fromUtf8(Form2Design::kPictuer1Spoken));
    platform::setMousePointer(Pictuer1, platform::MousePointer::ArrowQuestion);
    platform::connectHandler(Pictuer1, &platform::PictureBox::clicked, this, [this] { Pictuer1_Click(); });

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    place(Frame2, Form2Design::kFrame2);
    // The fore colour is the frame's own setting and draws its outline too; as the frame's own
    // style it wins over what the skin gives frames in general.
    Frame2->setStyleSheet(QStringLiteral("QGroupBox#Frame2 { color: %1; border: 1px solid %1; }")
                              .arg(QColor(kFrame2ForeColor).name()));

    const QFont font = creditFont();
    for (auto line = kCredits.rbegin(); line != kCredits.rend(); ++line) {
        auto* label = new platform::SkinLabel(Frame2);
        label->setObjectName(QString::fromLatin1(line->name));
        place(label, line->box);
        label->setFont(font);
        label->setTitle(line->title);
        label->setText(QString::fromUtf8(line->text));
        if (line->spoken)
            label->setAccessibleName(QString::fromUtf8(line->spoken));
    }
    // A screen reader walks the lines in the order of the frame's children: raising each line in
    // turn puts them top to bottom there, while the focus chain keeps its order. The window's
    // description reads them all as the window opens.
    QStringList credits;
    for (const CreditLine& line : kCredits) {
        auto* label = Frame2->findChild<QWidget*>(QString::fromLatin1(line.name));
        label->raise();
        credits << QString::fromUtf8(line.spoken ? line.spoken : line.text);
    }
    setAccessibleDescription(credits.join(QLatin1Char('\n')));

    Skin1 = new platform::Skin(this);
    Skin1->setObjectName(QStringLiteral("Skin1"));
}

void Form2::layoutScaled(qreal scale)
{
    // Through QIcon, which picks portrait@2x.png on a screen that has twice the pixels; on a
    // window scaled down to fit its screen the portrait shrinks with the rest.
    const QSize size(qRound(kPortraitSize.width() * scale), qRound(kPortraitSize.height() * scale));
    Pictuer1->setPicture(QIcon(QStringLiteral(":/portrait.png")).pixmap(size, qApp->devicePixelRatio()));
}

void Form2::Form_Load()
{
    Skin1->Invoke(platform::Skin::kApplySkin, {platform::Variant::fromI4(hWnd())});
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    Form::keyPressEvent(event);
}

void Form2::Pictuer1_Click()
{
    OpenSite(AuthorSite, hWnd());
}
