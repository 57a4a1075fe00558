/*
 * Builds three dialogs and fills their text fields on request. In the debug window each button
 * runs one handler, which appends lines about the current drive or the bus's cyclic queue to the
 * memo, empties the memo, or merges the drive's duplicate values. In the help window loadFile
 * supplies the text and showWindow only displays it, so a caller loads first. The about box fills
 * its labels anew at every showing.
 */
#include "DiagnosticWindows.h"

#include "Bus.h"
#include "SafeFile.h"

#include "CommandQueues.h"
#include "DevTypes.h"
#include "Device.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ShellWindowRules.h"
#include "ShellWorld.h"
#include "WidgetHelpers.h"
#include "WindowHost.h"
#include "ddversion.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTime>
#include <QVBoxLayout>
#include <array>

namespace {
using shellui::named;

// With a byte-order mark the mark decides the encoding; without one the text is taken in the
// system's 8-bit encoding.
QString decodeText(const QByteArray& data) {
    // The mark is looked for in the first bytes: EF BB BF selects UTF-8 and FF FE UTF-16 little
    // endian, for example. Without a mark there is no value here and the 8-bit path below is
    // taken.
    if (const auto enc = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*enc);
        QString text = decoder.decode(data);
        // A mark still present after decoding would stay as an invisible first character of the
        // shown text. If the decoder has already consumed it, the text is left as it is.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    return QString::fromLocal8Bit(data);
}
} // namespace

// ---- debug data window ----

DebugDataWindow::DebugDataWindow(WindowHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("DebugDataF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* panel = named(new QWidget(this), "Panel1");
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> buttons[] = {{"Button4", "ValueList"},
                                                           {"Button1", "main variable"},
                                                           {"Button5", "Serial Idel Send"},
                                                           {"Button2", "deleteDupl"},
                                                           {"Button3", "Clear"}};
    // Paired with the button table by position: index 2, "Serial Idel Send", runs
    // onCyclicRequests. A new button needs an entry at the same place in both arrays, because the
    // loop counts by this one.
    const std::array<void (DebugDataWindow::*)(), 5> handlers = {
        &DebugDataWindow::onValueList, &DebugDataWindow::onMainVariables, &DebugDataWindow::onCyclicRequests,
        &DebugDataWindow::onDeleteDuplicates, &DebugDataWindow::onClear};
    for (size_t i = 0; i < handlers.size(); ++i) {
        auto* b = named(new QPushButton(QLatin1String(buttons[i].second), panel), buttons[i].first);
        connect(b, &QPushButton::clicked, this, handlers[i]);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    m_memo = named(new QPlainTextEdit(this), "Memo1");
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keeps each record on a single line, so that columns of successive lines can be compared;
    // long lines scroll sideways.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* v = new QVBoxLayout(this);
    v->addWidget(panel);
    v->addWidget(m_memo, 1);
    resize(944, 522);
}

// The memo is not cleared here, so the output for several drives can be gathered until Clear is
// pressed.
void DebugDataWindow::openFor(Device* dev) {
    m_dev = dev;
    if (dev) setWindowTitle(deviceCaption(*dev));
    showModalWithoutLoop(this);
}

QString DebugDataWindow::text() const {
    return m_memo->toPlainText();
}

void DebugDataWindow::add(const QString& line) {
    m_memo->appendPlainText(line);
}

void DebugDataWindow::onValueList() {
    // The guarded pointer turns null by itself when the drive is deleted while the window is open;
    // the button then does nothing instead of reading a record that is gone.
    if (!m_dev) return;
    for (const RegisterValue& v : m_dev->values)
        add(valueListLine(v));
}

void DebugDataWindow::onMainVariables() {
    if (!m_dev) return;
    for (const QString& line : mainVariableLines(*m_dev))
        add(line);
}

// Needs no drive: it lists the whole cyclic queue of the bus, whichever station a request is for.
void DebugDataWindow::onCyclicRequests() {
    for (const CommandRecord& rec : m_host.bus().queues.cyclic)
        add(commandRecordLine(rec));
}

void DebugDataWindow::onDeleteDuplicates() {
    if (!m_dev) return;
    // Unlike the listing handlers, this one changes the drive's record. The result goes to the
    // status bar and not to the memo, for example "3 deleteDuplicate 14:05:09".
    const int removed = m_dev->mergeDuplicates();
    m_host.status(StatusSlot::Activity, QString::number(removed) + QStringLiteral(" deleteDuplicate ") +
                                            QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void DebugDataWindow::onClear() {
    m_memo->clear();
}

// ---- help window ----

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Help"));
    m_picture = named(new QLabel(this), "Image1");
    m_picture->setFixedHeight(105);
    m_picture->setScaledContents(true);
    QPixmap pix;
    if (pix.load(shellWorld().lstPath(QStringLiteral("help.jpg")))) {
        m_picture->setPixmap(pix);
    } else {
        // Hiding the label also frees its fixed 105 pixels for the text, and it is what hasPicture
        // reports on.
        m_picture->hide();
    }
    m_memo = named(new QPlainTextEdit(this), "Memo1");
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(m_picture);
    v->addWidget(m_memo, 1);
    resize(511, 440);
}

void HelpWindow::loadFile(const QString& name) {
    if (name == m_helpName) return;
    // Name and count are set before the read, so a file that could not be read counts as a load
    // too, and is tried again only after another name was asked for.
    m_helpName = name;
    ++m_loads;
    const auto bytes = readBounded(shellWorld().lstPath(name), readlimit::kTextFile);
    if (!bytes) {
        m_memo->setPlainText(QStringLiteral("not find help file"));
        return;
    }
    m_memo->setPlainText(decodeText(*bytes));
}

void HelpWindow::showWindow() {
    setWindowTitle(tr("Help"));
    showModalWithoutLoop(this);
}

QString HelpWindow::text() const {
    return m_memo->toPlainText();
}

bool HelpWindow::hasPicture() const {
    // Asks about the label's own hidden flag, so the answer is right even before the window is
    // shown, when isVisible would be false for every child.
    return !m_picture->isHidden();
}

// ---- about box ----

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AbortF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_title = named(new QLabel(this), "Label1");
    m_title->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold; font-size: 21px;"));
    m_title->setAlignment(Qt::AlignCenter);
    m_version = named(new QLabel(this), "Label2");
    m_version->setAlignment(Qt::AlignCenter);
    m_subtitle = named(new QLabel(this), "Label3");
    m_subtitle->setAlignment(Qt::AlignCenter);
    auto* v = new QVBoxLayout(this);
    v->addStretch(1);
    v->addWidget(m_title);
    v->addWidget(m_subtitle);
    v->addWidget(m_version);
    v->addStretch(1);
    resize(428, 188);
}

void AboutWindow::showWindow() {
    setWindowTitle(tr("About"));
    m_title->setText(QStringLiteral("DriveDesk"));
    m_subtitle->setText(shellWorld().title + QLatin1Char('\n') + tr("Debugging monitoring software"));
    // QStringLiteral accepts only a literal, so DD_VERSION must expand to a quoted string.
    m_version->setText(tr("Version ") + QStringLiteral(DD_VERSION));
    showModalWithoutLoop(this);
}
