#pragma once
// One cell of the main window's status bar. A text never shows cut in the middle of a word: a
// cell that may shrink (elide=true) ends a text too long for it with "…" and offers the whole
// text as its tool tip; any other cell grows to its text (its designed width is the least).

#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

class StatusCell : public QLabel {
public:
    StatusCell(int designedWidth, bool elide, QWidget* parent)
        : QLabel(parent), m_designedWidth(designedWidth), m_elide(elide) {
        setMinimumWidth(designedWidth);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
    }
    const QString& fullText() const { return m_full; }
    void setFullText(const QString& text) {
        if (text == m_full) return;
        m_full = text;
        if (!m_elide) setMinimumWidth(std::max(m_designedWidth, textRoom(text)));
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (m_elide) fit();
    }

private:
    int textRoom(const QString& text) const {
        return fontMetrics().horizontalAdvance(text) + 2 * frameWidth() + 2 * margin() + 4;
    }
    void fit() {
        const int room = contentsRect().width() - 2 * margin();
        const QString shown =
            m_elide && room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full;
        if (text() != shown) setText(shown);
        setToolTip(shown == m_full ? QString() : m_full);
    }
    QString m_full;
    int m_designedWidth;
    bool m_elide;
};
