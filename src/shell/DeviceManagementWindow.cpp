/*
 * A modal form works on one device record at a time, held in m_dev, which turns null by itself
 * when the device is destroyed. showWindow takes the selected device and showDevice copies its
 * record into the widgets; Add and Modify go the other way, checking the fields and asking the
 * user before they write. The device list owns the records, so adding and removing go through it.
 * Type names and codes come from shellWorld(), and drag mode is kept in the desktop items rather
 * than here.
 */
#include "DeviceManagementWindow.h"

#include "AppWindows.h"
#include "DesktopItems.h"
#include "DevTypes.h"
#include "Device.h"
#include "DeviceList.h"
#include "Dialogs.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"
#include "WidgetHelpers.h"
#include "WindowHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using shellui::named;
// The place fields' image words, in the order of the fields: left, top, height, width.
constexpr std::array<int, 4> kPlaceWords = {devdata::kPicLeft, devdata::kPicTop, devdata::kPicHeight,
                                            devdata::kPicWidth};

} // namespace

// Creates, lays out and connects the widgets once. Texts that depend on the language are left to
// applyLanguage, which therefore has to run after the last widget it touches exists. Object names
// do not depend on the language, so a widget can be found by name whichever one is set.
DeviceManagementWindow::DeviceManagementWindow(WindowHost& host, QWidget* parent)
    : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("DevManageF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_nameLabel = named(new QLabel(this), "Label1");
    m_nameEdit = named(new QLineEdit(this), "Edit1");
    m_stationLabel = named(new QLabel(this), "Label2");
    m_stationEdit = named(new QLineEdit(this), "Edit2");
    m_typeLabel = named(new QLabel(this), "Label3");
    m_typeList = named(new QComboBox(this), "ComboBox1");
    m_enabledBox = named(new QCheckBox(this), "CheckBox1");
    m_animationLabel = named(new QLabel(this), "Label4");
    m_animationList = named(new QComboBox(this), "ComboBox2");
    // The position in this list is the number stored in the record's animation byte: 0 shows no
    // picture, 1 to 5 choose one. Reordering the entries would make existing records read as
    // another choice.
    m_animationList->addItems({QStringLiteral("no show animation"), QStringLiteral("animation1"),
                               QStringLiteral("animation2"), QStringLiteral("animation3"),
                               QStringLiteral("animation4"), QStringLiteral("animation5")});
    m_animationHint = named(new QLabel(this), "Label10");
    QFont hintFont = m_animationHint->font();
    hintFont.setPointSize(10);
    m_animationHint->setFont(hintFont);
    m_animationHint->setWordWrap(true);
    auto* placePanel = named(new QFrame(this), "Panel1");
    placePanel->setFrameShape(QFrame::StyledPanel);
    m_placeHeading = named(new QLabel(placePanel), "Label5");
    // These arrays run parallel to kPlaceWords and m_placeEdits: left, top, height, width.
    // Changing the order in one of them alone would store a value under the wrong word.
    const char* placeLabelNames[] = {"Label6", "Label7", "Label8", "Label9"};
    const char* placeEditNames[] = {"Ed_Left", "Ed_Top", "Ed_Height", "Ed_Width"};
    const char* placeCaptions[] = {"Left:", "Top:", "Height:", "Width:"};
    auto* placeLayout = new QGridLayout(placePanel);
    placeLayout->addWidget(m_placeHeading, 0, 0, 1, 4);
    for (size_t i = 0; i < 4; ++i) {
        m_placeLabels[i] = named(new QLabel(QLatin1String(placeCaptions[i]), placePanel), placeLabelNames[i]);
        m_placeEdits[i] = named(new QLineEdit(placePanel), placeEditNames[i]);
        m_placeEdits[i]->setMaximumWidth(90);
        // Two pairs of label and field share a row below the heading: i = 0 and 1 go to row 1 at
        // columns 0 and 2, i = 2 and 3 to row 2. Each field sits one column to the right of its
        // label.
        const int row = 1 + int(i) / 2;
        const int col = (int(i) % 2) * 2;
        placeLayout->addWidget(m_placeLabels[i], row, col, Qt::AlignRight);
        placeLayout->addWidget(m_placeEdits[i], row, col + 1);
    }
    m_buttonsHeading = named(new QLabel(this), "Label11");
    m_reverseBox = named(new QCheckBox(this), "CkB_But1");
    m_reverseJogBox = named(new QCheckBox(this), "CkB_But2");
    m_forwardJogBox = named(new QCheckBox(this), "CkB_But3");
    m_freeStopBox = named(new QCheckBox(this), "CkB_But4");
    m_frequencyBox = named(new QCheckBox(this), "CkB_HZ");
    m_dragBox = named(new QCheckBox(this), "CheckBox2");
    m_addButton = named(new QPushButton(this), "Button6");
    m_modifyButton = named(new QPushButton(this), "Button1");
    m_deleteButton = named(new QPushButton(this), "Button2");
    m_nextButton = named(new QPushButton(this), "Button3");
    m_debugButton = named(new QPushButton(this), "Button5");
    m_scanButton = named(new QPushButton(this), "But_ScanBus");

    auto* fields = new QGridLayout;
    fields->addWidget(m_nameLabel, 0, 0, Qt::AlignRight);
    fields->addWidget(m_nameEdit, 0, 1);
    fields->addWidget(m_stationLabel, 1, 0, Qt::AlignRight);
    fields->addWidget(m_stationEdit, 1, 1);
    fields->addWidget(m_typeLabel, 2, 0, Qt::AlignRight);
    fields->addWidget(m_typeList, 2, 1);
    fields->addWidget(m_enabledBox, 3, 0, 1, 2);
    fields->addWidget(m_animationLabel, 4, 0, Qt::AlignRight);
    fields->addWidget(m_animationList, 4, 1);
    fields->addWidget(m_animationHint, 5, 0, 1, 2);
    fields->addWidget(placePanel, 6, 0, 1, 2);
    fields->setRowStretch(7, 1);

    auto* options = new QVBoxLayout;
    options->addWidget(m_buttonsHeading);
    for (QCheckBox* b : {m_reverseBox, m_reverseJogBox, m_forwardJogBox, m_freeStopBox, m_frequencyBox})
        options->addWidget(b);
    options->addStretch(1);
    options->addWidget(m_dragBox);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {m_addButton, m_modifyButton, m_deleteButton, m_nextButton, m_debugButton, m_scanButton})
        buttons->addWidget(b);

    auto* columns = new QHBoxLayout;
    columns->addLayout(fields, 3);
    columns->addSpacing(12);
    columns->addLayout(options, 2);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns, 1);
    top->addLayout(buttons);

    connect(m_addButton, &QPushButton::clicked, this, &DeviceManagementWindow::onAdd);
    connect(m_modifyButton, &QPushButton::clicked, this, &DeviceManagementWindow::onModify);
    connect(m_deleteButton, &QPushButton::clicked, this, &DeviceManagementWindow::onDelete);
    connect(m_nextButton, &QPushButton::clicked, this, &DeviceManagementWindow::onNext);
    connect(m_debugButton, &QPushButton::clicked, this, &DeviceManagementWindow::onDebugData);
    connect(m_scanButton, &QPushButton::clicked, this, &DeviceManagementWindow::busScanRequested);
    // clicked is not sent by setChecked, so setting the box in showWindow does not come back here
    // as a change of drag mode.
    connect(m_dragBox, &QCheckBox::clicked, this, &DeviceManagementWindow::onDragModeToggled);
    // Filled once, so the type lists have to be loaded before this window is created. An entry's
    // position is the type index, which applyType relies on.
    if (const auto& names = shellWorld().deviceTypeNames) m_typeList->addItems(*names);
    applyLanguage();
    resize(616, 307);
}

// Runs again at each showing, so a language changed in the meantime takes effect. The place
// captions and the animation entries are set in the constructor and stay as they are.
void DeviceManagementWindow::applyLanguage() {
    setWindowTitle(tr("Device Management"));
    m_nameLabel->setText(tr("Device name"));
    m_stationLabel->setText(tr("Modbus address"));
    m_typeLabel->setText(tr("Device type"));
    m_enabledBox->setText(tr("Enable this device"));
    m_animationLabel->setText(tr("Display gif"));
    m_animationHint->setText(tr("Modify the gif to be show path in  Lst/animat(1..5).gif"));
    m_placeHeading->setText(tr("Animation size"));
    m_buttonsHeading->setText(tr("Panel display button"));
    m_reverseBox->setText(tr("Display REV"));
    m_reverseJogBox->setText(tr("Jog reverse"));
    m_forwardJogBox->setText(tr("Jog forward"));
    m_freeStopBox->setText(tr("Free parking"));
    m_frequencyBox->setText(tr("Set frequency"));
    m_dragBox->setText(tr("Drag desktop widget"));
    m_addButton->setText(tr("Add"));
    m_modifyButton->setText(tr("Modify"));
    m_deleteButton->setText(tr("Delete"));
    m_nextButton->setText(tr("Next"));
    m_debugButton->setText(tr("Debug parameters"));
    m_scanButton->setText(tr("Scan bus"));
}

void DeviceManagementWindow::showWindow() {
    applyLanguage();
    // Taken anew at each showing; a device reached earlier with Next is not kept.
    m_dev = selectedDevice();
    if (m_dev) {
        showDevice();
    } else {
        // Only name and station are emptied. The other widgets keep their last state, and Add
        // would use it.
        m_nameEdit->clear();
        m_stationEdit->clear();
    }
    DesktopItems* items = desktopItemsOf(m_host);
    // The box follows the flag in the desktop items and is unchecked when there are none.
    m_dragBox->setChecked(items && items->dragMode);
    showModalWithoutLoop(this);
}

void DeviceManagementWindow::showDevice() {
    Device* dev = m_dev;
    if (!dev) return;
    m_nameEdit->setText(dev->name);
    m_stationEdit->setText(QString::number(dev->station()));
    // findText gives -1 for a name that is not in the list, which leaves the box without a
    // selection; applyType then keeps the record's type.
    m_typeList->setCurrentIndex(m_typeList->findText(deviceTypeName(*dev)));
    // The list ends at 5, so a stored 9 shows as animation5. Without the limit the box would have
    // no entry to select.
    m_animationList->setCurrentIndex(std::min<int>(dev->imageByte(devdata::kAnimation), 5));
    const DeviceOptions o = optionsOf(dev->imageByte(devdata::kOptions));
    m_enabledBox->setChecked(o.enabled);
    m_reverseBox->setChecked(o.reverseButton);
    m_reverseJogBox->setChecked(o.reverseJog);
    m_forwardJogBox->setChecked(o.forwardJog);
    m_freeStopBox->setChecked(o.freeStop);
    m_frequencyBox->setChecked(o.setFrequency);
    // A picture on the desktop shows where it is now (it may have been dragged).
    std::array<int, 4> place{};
    // The cast gives null when there is no picture, and the words stored in the record are shown
    // instead. Height comes before width here, as in kPlaceWords.
    if (auto* img = qobject_cast<QWidget*>(dev->animation)) {
        place = {img->x(), img->y(), img->height(), img->width()};
    } else {
        for (size_t i = 0; i < 4; ++i)
            place[i] = dev->imageWord(kPlaceWords[i]);
    }
    for (size_t i = 0; i < 4; ++i)
        m_placeEdits[i]->setText(QString::number(place[i]));
}

DeviceOptions DeviceManagementWindow::chosenOptions() const {
    // The values go in by position, so this order has to match the members of DeviceOptions.
    return {m_enabledBox->isChecked(),    m_reverseBox->isChecked(),  m_reverseJogBox->isChecked(),
            m_forwardJogBox->isChecked(), m_freeStopBox->isChecked(), m_frequencyBox->isChecked()};
}

// All four or nothing: the first bad field is reported, gets the focus and ends the check, so a
// caller never receives a partly filled place. Add and Modify both call it before they ask for
// confirmation.
std::optional<std::array<uint16_t, 4>> DeviceManagementWindow::placeFields() {
    std::array<uint16_t, 4> out{};
    for (size_t i = 0; i < 4; ++i) {
        // An empty field is the default place (0: placed by the device's position).
        const QString text = m_placeEdits[i]->text().trimmed();
        const auto v = text.isEmpty() ? std::optional<int>(0) : parseInteger(text);
        // The limits are those of a 16-bit image word: 65535 passes, 65536 does not.
        if (!v || *v < 0 || *v > 0xFFFF) {
            // The caption's own colon is removed so that the message does not double it: 70000 in
            // the first field gives "Left: 0-65535", while text that is no integer gets the other
            // message.
            QString field = m_placeLabels[i]->text();
            field.remove(u':');
            m_host.dialogs().warn(this, v ? field + QStringLiteral(": 0-65535") : notIntegerText(field));
            m_placeEdits[i]->setFocus();
            return std::nullopt;
        }
        out[i] = static_cast<uint16_t>(*v);
    }
    return out;
}

// Writes index and code together so that the two stay in step. With no selection, or an index past
// the codes, the record is left untouched; cast to a byte, -1 would be stored as 255.
void DeviceManagementWindow::applyType(Device* dev) const {
    const int index = m_typeList->currentIndex();
    const auto& codes = shellWorld().deviceTypeCodes;
    if (index < 0 || !codes || index >= codes->size()) return;
    dev->setImageByte(devdata::kTypeIndex, static_cast<uint8_t>(index));
    dev->typeCode = codes->at(index);
}

// The fields are checked and the question answered before the first write, so a refusal leaves the
// record unchanged. An empty name or a station text that is no number ends the call without a
// message. The station text is only checked here; the record keeps its station. deviceEdited comes
// last because the views and the polling then read the finished record.
void DeviceManagementWindow::onModify() {
    Device* dev = m_dev;
    if (!dev || m_nameEdit->text().isEmpty() || !isNumberText(m_stationEdit->text())) return;
    const auto place = placeFields();
    if (!place) return;
    if (!m_host.dialogs().confirm(this, tr("Modify this device?"))) return;
    if (!m_dev) return; // removed while the question was open
    dev->setImageByte(devdata::kOptions, optionsByte(chosenOptions()));
    dev->name = m_nameEdit->text();
    applyType(dev);
    // With nothing selected currentIndex is -1; max turns it into 0, no animation, where the plain
    // cast would store 255.
    dev->setImageByte(devdata::kAnimation,
                      static_cast<uint8_t>(std::max(0, m_animationList->currentIndex())));
    for (size_t i = 0; i < 4; ++i)
        dev->setImageWord(kPlaceWords[i], (*place)[i]);
    // Its views and polling follow the record at once.
    if (DeviceList* list = m_host.devices()) list->deviceEdited(dev);
}

// The record is completed before the list receives it, so whatever addDevice sets off finds all
// its values in place. checkNewDevice returns the text of the refusal, empty when name and station
// are accepted.
void DeviceManagementWindow::onAdd() {
    DeviceList* list = m_host.devices();
    if (!list) return;
    const QString name = m_nameEdit->text();
    const QString stationText = m_stationEdit->text().trimmed();
    const QString refused = checkNewDevice(name, stationText, *list);
    if (!refused.isEmpty()) {
        m_host.dialogs().warn(this, refused);
        return;
    }
    const auto place = placeFields();
    if (!place) return;
    if (!m_host.dialogs().confirm(this, tr("Add the device \"%1\" (station %2)?").arg(name, stationText)))
        return;
    auto dev = std::make_unique<Device>(name);
    dev->setImageByte(devdata::kOptions, optionsByte(chosenOptions()));
    // The first entry, like no selection, leaves the type that a new Device starts with.
    if (m_typeList->currentIndex() > 0) applyType(dev.get());
    dev->setImageByte(devdata::kAnimation,
                      static_cast<uint8_t>(std::max(0, m_animationList->currentIndex())));
    dev->setStation(static_cast<uint8_t>(stationText.toInt()));
    for (size_t i = 0; i < 4; ++i)
        dev->setImageWord(kPlaceWords[i], (*place)[i]);
    // Ownership passes to the list. The pointer it returns becomes the shown device, so a
    // following Modify works on the new record.
    m_dev = list->addDevice(std::move(dev));
    list->changed = true;
}

// While a device is shown, the text typed in the station field is ignored. The form then moves on
// by itself, so repeated clicks go through the list one confirmed device at a time.
void DeviceManagementWindow::onDelete() {
    DeviceList* list = m_host.devices();
    if (!list) return;
    // The device shown in the form; with none shown, the one whose station was typed.
    Device* dev = m_dev;
    if (!dev) {
        const QString stationText = m_stationEdit->text().trimmed();
        if (!isDigitText(stationText)) {
            m_host.dialogs().warn(this, tr("Illegal input！"));
            return;
        }
        // More than three digits become 256, one more than a byte holds. A very long number would
        // otherwise fail in toInt and come back as 0, which reads like a typed station 0.
        const int station = stationText.size() > 3 ? 256 : stationText.toInt();
        if (Device::stationFits(station)) dev = list->byStation(static_cast<uint8_t>(station));
        if (!dev) {
            m_host.dialogs().warn(this, tr("No device has station %1").arg(stationText));
            return;
        }
    }
    // Copied now because the device is gone by the time the notice and nextAfter need them.
    const QString name = dev->name;
    const int station = dev->station();
    if (!m_host.dialogs().confirm(this, tr("Delete the device \"%1\" (station %2)?").arg(name).arg(station)))
        return;
    QPointer<Device> target = dev;
    if (!target || !list->removeDevice(target)) return; // removed while the question was open
    m_host.status(StatusSlot::Notice, tr("Deleted the device \"%1\" (station %2)").arg(name).arg(station));
    // The next device is shown, or empty fields when none is left.
    m_dev = list->count() > 0 ? list->nextAfter(static_cast<uint8_t>(station)) : nullptr;
    if (m_dev) {
        showDevice();
    } else {
        m_nameEdit->clear();
        m_stationEdit->clear();
    }
}

// The next device is found from the station of the shown one, so with none shown there is no
// starting point and the button does nothing.
void DeviceManagementWindow::onNext() {
    DeviceList* list = m_host.devices();
    if (!m_dev || !list) return;
    m_dev = list->nextAfter(m_dev->station());
    showDevice();
}

// The signal is sent even with no device shown, so a receiver has to accept null.
void DeviceManagementWindow::onDebugData() {
    emit debugDataRequested(m_dev);
}

// Written straight to the desktop items; when there are none the click changes nothing but the
// box.
void DeviceManagementWindow::onDragModeToggled(bool on) {
    if (DesktopItems* items = desktopItemsOf(m_host)) items->dragMode = on;
}
