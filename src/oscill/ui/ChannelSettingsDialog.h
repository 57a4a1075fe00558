#pragma once
// The channel settings window: edits one record of the channel list (chosen by name in the
// combo box; typing a new name there renames the record last chosen) and the drawing interval.

#include "ChannelList.h"

#include <QDialog>
#include <memory>

class Dialogs;
namespace Ui {
class ChannelSettingsDialog;
}

class ChannelSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ChannelSettingsDialog(ChannelList& channels, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ChannelSettingsDialog() override;

    // Fills the edits for the channel named name and the drawing interval; the caller shows it.
    void prepare(const QString& name, int drawIntervalMs);
    // Refills the combo box from the list (after a record was renamed).
    void refillNames();
    int foundIndex() const { return m_found; }

    // Handlers, public for the tests.
    void onNameChanged(const QString& text);
    void onDrawIntervalEdited();
    void onSave();

signals:
    // A record was stored (index in the list).
    void channelStored(int index);
    void drawIntervalChanged(int ms);

private:
    void applyLanguage();
    ChannelList& m_channels;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::ChannelSettingsDialog> m_ui;
    int m_found = -1; // record last found by name, kept between openings
    int m_drawIntervalMs = 500;
};
