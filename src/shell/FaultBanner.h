#pragma once
// The fault banner in the main window's top bar: the message log's entries that are to be
// shown, one after the other, in red; hidden while there is none. A double click asks for the
// fault log.

#include <QFrame>

class QLabel;
class MessageLog;

class FaultBanner : public QFrame {
    Q_OBJECT
public:
    explicit FaultBanner(QWidget* parent = nullptr);
    // Once a second: the next entry to show, or hidden.
    void advance(MessageLog& log);
    void applyFixedFont();
    QString text() const;

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label;
};
