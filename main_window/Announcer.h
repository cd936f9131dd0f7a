#pragma once

// A place in a window that screen readers speak from while the focus stays where it is. Each
// announce() is read at once, whatever has the focus; a repeat of the same text is read again. It
// draws nothing and takes no focus. With Qt 6.8 the text goes to screen readers as an announcement;
// before, it is a notification shown there, inside a status bar, so that a screen reader (Orca 43)
// reads the text alone, without naming the notification's role. The last text stays there as the
// window's status.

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
