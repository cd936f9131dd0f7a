#pragma once

// A form: a top-level window laid out in twips, with a load sequence that runs each time the
// form is loaded (before it is first shown), a handle, and a start position in the centre of the
// screen's work area, title bar and frame included. Forms have no layouts: every control keeps the
// place it was given, however the window is sized. A form that would not fit the work area at the
// desktop's scale opens smaller, every control and type face scaled alike, so that no part of it
// (a title bar above the screen, a row of buttons under a panel) lies out of reach.
// A form without a maximize box stays at its size when anything maximizes it: a window manager
// that ignores the hint, a title bar the toolkit draws itself, a keyboard shortcut; where nothing
// withholds maximizing a resizable window (Wayland, KWin), it keeps a fixed size.
// Return and Enter press the focused button, as Space does.

#include "platform/forms/Handles.h"
#include "platform/forms/Twips.h"

#include <QDeadlineTimer>
#include <QFont>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace platform {

class Form : public QWidget {
    Q_OBJECT
public:
    struct Border {
        bool minimizeBox = true;
        bool maximizeBox = true;
    };

    explicit Form(Border border, QWidget* parent = nullptr);

    HWND hWnd() { return platform::windowHandle(this); }
    bool isLoaded() const { return m_loaded; }

    // What the layout is scaled by to fit the screen: 1 where it fits as designed.
    qreal layoutScale() const { return m_scale; }

    // Loads the form if it is not loaded yet, then shows it modeless and brings it forward.
    void Show();

protected:
    // The load sequence; errors it raises go to the unhandled-error handling.
    virtual void Form_Load() = 0;

    void setClientSizeTwips(int width, int height);
    // Places a control (a child of the form or of one of its controls) in twips; the place and
    // the control's own type face follow the layout's scale.
    void place(QWidget* control, const TwipsBox& box);
    // Called after the layout's scale has changed, for what place() cannot scale (pictures).
    virtual void layoutScaled(qreal scale);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placed {
        QPointer<QWidget> control;
        TwipsBox box;
    };

    void load();
    // The frame the window manager gives the window; a guess until the window is shown.
    QMargins windowFrame() const;
    qreal fittingScale(const QMargins& frame) const;
    void applyScale(qreal scale);
    void centerInWorkArea(const QMargins& frame);
    // The largest layout that fits the work area with that frame, centred in it.
    void fitInWorkArea(const QMargins& frame);
    // Once the window manager has framed the window, its real frame decides the fit and the place.
    void settle();
    // The client's size at the current layout scale.
    QSize layoutSize() const;
    // Whether the window still settles on the frames it is given: shortly after it shows, and
    // neither maximized (by state, or by a window manager that grew it to fill the work area),
    // full screen nor minimized; placed in such a state, it would keep that size as its own.
    bool settling() const;

    bool m_loaded = false;
    bool m_maximizable = true;
    bool m_fixedSize = false;
    // The frame the window last settled on; none before it is shown.
    std::optional<QMargins> m_settledFrame;
    QDeadlineTimer m_settling;
    qreal m_scale = 1.0;
    QSize m_clientTwips;
    std::vector<Placed> m_placed;
    QHash<QWidget*, QFont> m_designFonts;
};

} // namespace platform
