/*
 * Lists the stations that answer a bus scan and turns the ticked unknown ones into devices.
 * onStart() hands a station range to the BusScan object, whose signals fill the table: onFound()
 * adds one row per answer, and onFinished() counts the new ones and enables adding. The rows carry
 * the state between the steps: kNewRole marks a station as addable, the check box holds the user's
 * choice, and the combo box in the type column the drive type. onAddSelected() reads that back,
 * creates the devices and clears the mark so that a row is not added twice.
 */
#include "BusScanDialog.h"

#include "BusScan.h"
#include "DevTypes.h"
#include "Device.h"
#include "DeviceList.h"
#include "Dialogs.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ShellWindowRules.h"
#include "ShellWorld.h"
#include "WindowHost.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The values are the table's column numbers, so their order must match the header labels in
// applyLanguage() and their count the 4 columns made in the constructor.
enum Column { StationColumn, AnswerColumn, DeviceColumn, TypeColumn };
constexpr int kNewRole = Qt::UserRole; // the station is not in the device list
} // namespace

BusScanDialog::BusScanDialog(WindowHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("ScanBusF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_scan = new BusScan(host.scheduler(), this);
    m_rangeLabel = new QLabel(this);
    m_fromBox = new QSpinBox(this);
    m_toBox = new QSpinBox(this);
    // Station numbers stay within 1 to 247, so the casts to uint8_t further down lose nothing.
    for (QSpinBox* b : {m_fromBox, m_toBox})
        b->setRange(1, 247);
    m_fromBox->setObjectName(QStringLiteral("Ed_From"));
    m_toBox->setObjectName(QStringLiteral("Ed_To"));
    m_toBox->setValue(32);
    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("But_Scan"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("Grid"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_summary = new QLabel(this);
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("But_Add"));
    m_addButton->setEnabled(false);

    auto* range = new QHBoxLayout;
    range->addWidget(m_rangeLabel);
    range->addWidget(m_fromBox);
    range->addWidget(new QLabel(QStringLiteral("–"), this));
    range->addWidget(m_toBox);
    range->addStretch(1);
    range->addWidget(m_startButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(m_addButton);
    auto* top = new QVBoxLayout(this);
    top->addLayout(range);
    top->addWidget(m_progress);
    top->addWidget(m_table, 1);
    top->addLayout(bottom);

    connect(m_startButton, &QPushButton::clicked, this, &BusScanDialog::onStart);
    connect(m_addButton, &QPushButton::clicked, this, &BusScanDialog::onAddSelected);
    connect(m_scan, &BusScan::stationFound, this, &BusScanDialog::onFound);
    connect(m_scan, &BusScan::finished, this, &BusScanDialog::onFinished);
    // The maximum is set before the value because QProgressBar ignores a value outside its range.
    connect(m_scan, &BusScan::progress, this, [this](int done, int total) {
        m_progress->setMaximum(total);
        m_progress->setValue(done);
    });
    // Has to come after the widgets and m_scan exist, since it uses them all without a check.
    applyLanguage();
    resize(520, 420);
}

BusScanDialog::~BusScanDialog() = default;

void BusScanDialog::applyLanguage() {
    setWindowTitle(tr("Scan bus"));
    m_rangeLabel->setText(tr("Stations:"));
    // One button both starts and stops, so its caption follows the scan's state; onStart() and
    // onFinished() call this method again to renew it.
    m_startButton->setText(m_scan->running() ? tr("Stop") : tr("Start scan"));
    m_addButton->setText(tr("Add the selected new devices"));
    m_table->setHorizontalHeaderLabels({tr("Station"), tr("Answer"), tr("Device list"), tr("Type")});
    m_progress->setFormat(tr("%v of %m stations"));
}

void BusScanDialog::showWindow() {
    applyLanguage();
    showModalWithoutLoop(this);
}

void BusScanDialog::onStart() {
    if (m_scan->running()) {
        m_scan->cancel();
        return;
    }
    // Equal limits are allowed and scan that single station.
    if (m_fromBox->value() > m_toBox->value()) {
        m_host.dialogs().warn(this, tr("The first station must not be above the last"));
        return;
    }
    QList<int> stations;
    for (int s = m_fromBox->value(); s <= m_toBox->value(); ++s)
        stations << s;
    // Rows of an earlier scan go first, and adding stays off until onFinished() has counted the
    // new stations.
    m_table->setRowCount(0);
    m_addButton->setEnabled(false);
    m_progress->setMaximum(static_cast<int>(stations.size()));
    m_progress->setValue(0);
    m_summary->setText(tr("Scanning…"));
    m_scan->start(stations);
    applyLanguage();
}

void BusScanDialog::onFound(const ScanHit& hit) {
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto* station = new QTableWidgetItem(QString::number(hit.station));
    m_table->setItem(row, StationColumn, station);
    // A negative exceptionCode stands for an ordinary reply. An exception also shows that a
    // station is there, so it gets a row as well: code 2 appears as "exception 02".
    m_table->setItem(
        row, AnswerColumn,
        new QTableWidgetItem(hit.exceptionCode < 0
                                 ? tr("reply")
                                 : tr("exception %1").arg(hit.exceptionCode, 2, 10, QLatin1Char('0'))));
    const DeviceList* list = m_host.devices();
    // Without a device list dev is null and the station is shown as new; onAddSelected() does
    // nothing while the list is absent.
    const Device* dev =
        list ? const_cast<DeviceList*>(list)->byStation(static_cast<uint8_t>(hit.station)) : nullptr;
    auto* device = new QTableWidgetItem(dev ? dev->name : tr("new"));
    if (!dev) device->setCheckState(Qt::Checked); // a new station: offered for adding
    // The role is set for known stations too, and this item exists in every row, so onFinished()
    // and onAddSelected() can read it without a null check.
    device->setData(kNewRole, !dev);
    m_table->setItem(row, DeviceColumn, device);
    if (dev) {
        m_table->setItem(row, TypeColumn, new QTableWidgetItem(deviceTypeName(*dev)));
    } else if (const auto& names = shellWorld().deviceTypeNames) {
        // The drive does not say its type: the user picks it (the first type unless changed).
        auto* types = new QComboBox(m_table);
        types->setObjectName(QStringLiteral("TypeOf%1").arg(hit.station));
        types->addItems(*names);
        // The table owns the box from here. The index chosen in it is later used in
        // deviceTypeCodes, so the names must have the same order as the codes.
        m_table->setCellWidget(row, TypeColumn, types);
    }
}

void BusScanDialog::onFinished() {
    int fresh = 0;
    for (int r = 0; r < m_table->rowCount(); ++r)
        fresh += m_table->item(r, DeviceColumn)->data(kNewRole).toBool() ? 1 : 0;
    // With 5 rows of which 2 are marked new this gives "5 stations answered, 2 not in the device
    // list"; a problem the scan reports is appended in brackets.
    QString text = tr("%1 stations answered, %2 not in the device list").arg(m_table->rowCount()).arg(fresh);
    if (!m_scan->problem().isEmpty()) text += QStringLiteral(" (") + m_scan->problem() + QLatin1Char(')');
    m_summary->setText(text);
    m_addButton->setEnabled(fresh > 0);
    applyLanguage();
}

// Adds the rows that are marked new and ticked; the table's row selection plays no part. A row
// that cannot be added is skipped and the rest are still tried.
void BusScanDialog::onAddSelected() {
    DeviceList* list = m_host.devices();
    if (!list) return;
    int added = 0;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QTableWidgetItem* item = m_table->item(r, DeviceColumn);
        if (!item->data(kNewRole).toBool() || item->checkState() != Qt::Checked) continue;
        const int station = m_table->item(r, StationColumn)->text().toInt();
        // The list may have changed since the scan, so the station is looked up again; canAdd() is
        // asked for each row because the loop itself makes the list longer.
        if (list->byStation(static_cast<uint8_t>(station)) || !list->canAdd()) continue;
        // Named after its station (a name taken already gets a suffix), polled at once.
        const QString base = tr("Drive %1").arg(station);
        QString name = base;
        // Counts up from 2 until the name is free: with "Drive 5" taken, the next tries are "Drive
        // 5-2" and "Drive 5-3".
        for (int n = 2; list->findByName(name); ++n)
            name = base + QLatin1Char('-') + QString::number(n);
        auto dev = std::make_unique<Device>(name);
        dev->setStation(static_cast<uint8_t>(station));
        dev->setImageByte(devdata::kOptions, optionsByte({.enabled = true}));
        auto* types = qobject_cast<QComboBox*>(m_table->cellWidget(r, TypeColumn));
        const auto& codes = shellWorld().deviceTypeCodes;
        // The index is both the stored type byte and the position in deviceTypeCodes, so it must
        // lie within that list. Without a box, codes or a valid index the device is added with the
        // type settings a new Device starts with.
        if (types && codes && types->currentIndex() >= 0 && types->currentIndex() < codes->size()) {
            dev->setImageByte(devdata::kTypeIndex, static_cast<uint8_t>(types->currentIndex()));
            dev->typeCode = codes->at(types->currentIndex());
        }
        // Ownership passes to the list and dev is empty afterwards, so its settings have to be
        // made before this line.
        list->addDevice(std::move(dev));
        if (types) types->setEnabled(false);
        item->setText(tr("added"));
        // Clearing the mark keeps the row out of a later run. The empty QVariant below removes the
        // check box itself, where Unchecked would leave one to tick.
        item->setData(kNewRole, false);
        item->setData(Qt::CheckStateRole, QVariant());
        ++added;
    }
    // With nothing added the button stays enabled, so boxes can be ticked and the step repeated.
    if (added == 0) return;
    list->changed = true;
    m_addButton->setEnabled(false);
    emit devicesAdded(added);
    m_host.dialogs().inform(this, tr("%1 devices added and monitored. Their names can be changed in the "
                                     "device management window.")
                                      .arg(added));
}

// Cancels first, so that a running scan does not go on asking stations behind a closed window.
void BusScanDialog::closeEvent(QCloseEvent* event) {
    m_scan->cancel();
    QDialog::closeEvent(event);
}
