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
        // A message cell gives way first when the window is narrow; the others keep their text.
        setMinimumWidth(elide ? kLeastMessageWidth : designedWidth);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
    }
    QSize sizeHint() const override {
        QSize size = QLabel::sizeHint();
        size.setWidth(m_elide ? m_designedWidth : std::max(size.width(), m_designedWidth));
        return size;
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
    static constexpr int kLeastMessageWidth = 40;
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
