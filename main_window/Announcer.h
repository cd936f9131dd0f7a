#pragma once

// A place in a window that screen readers speak from while the focus stays where it is. Each
// announce() shows a notification there, which a screen reader reads at once, whatever has the
// focus; a repeat of the same text is read again. It draws nothing and takes no focus. The
// notification sits in a status bar, so that a screen reader reads the text alone, without
// naming the notification's role, and can read the last one again as the window's status.

#include <QWidget>

class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& text);

signals:
    // After each announcement has been shown to screen readers.
    void announced(const QString& text);

private:
    QWidget* m_notice;
};
