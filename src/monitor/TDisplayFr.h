/*
 * Declares the frame that shows a drive's values and sends its commands. ShowEx, FlashGrid and
 * CloseEx are called by the enclosing TPanelEx, while the click handlers are public and can also
 * be called without a mouse. The private flags keep changes made by code apart from those made by
 * the user.
 */
#pragma once
// The monitoring frame inside a desktop monitoring panel: the value grid RGrid, the state
// bar SBar, the operating buttons and the frequency setter of one drive.

#include "FrequencyRules.h"
#include "MonitorContext.h"
#include "MonitorGrid.h"
#include "TDeviceClass.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTableWidget;

class TDisplayFr : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 485;
    static constexpr int kDesignHeight = 278;
    // Height of the button area with the frequency line; ShowEx reduces it to 36 when the drive
    // has no such line.
    static constexpr int kBottomHeight = 66;

    // The frame keeps ctx as a plain pointer, so the context must outlive it.
    TDisplayFr(MonitorContext* ctx, TDeviceClass* device, QWidget* parent = nullptr);

    void ShowEx();
    void CloseEx();
    void FlashGrid(uint16_t requestAddr);
    void LoadGridRows();
    bool findDot(uint16_t address, bool wantCode, uint16_t* out) const {
        return FPairs.findDot(address, wantCode, out);
    }
    QString GridCellStr(int position) const;
    // Text of a grid cell by the designed numbering: row 0 is the header row, rows 1..6 the values.
    QString cellText(int row, int col) const;
    QString sbarText(int index) const;
    int bottomHeight() const;

    void But_HzClick();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void N1Click();
    void N2Click();
    void N5Click();
    void Label1Click();

    TDeviceClass* device() const { return D5; }
    const MonitorPairs& pairs() const { return FPairs; }
    QMenu* popupMenu() const { return PMenu; }

    // Becomes null by itself when the device is destroyed, which is why the handlers test it
    // first.
    QPointer<TDeviceClass> D5;
    // Type whose rows the grid shows; it differs from D5->sType after LoadGridRows fell back to
    // the default.
    QString TypeS;
    // Keeps kUnreadRegister until a frequency outcome names a source.
    int HzSource = kUnreadRegister;
    // Last cell under the pointer or double-clicked: row 0 is the header or no row, and data rows
    // are 1 to 6.
    int iRow = 0, iCol = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    std::vector<int> columnWidths() const;
    void applyCaptions();
    void setCellText(int row, int col, const QString& text);
    void setSBar(int index, const QString& text);
    void setStatus(int index, const QString& text);
    void showMessage(const QString& text);
    void clearFault();
    void showFaultName();
    void TrackBar1Change(int pos);
    void Timer1Timer();
    void gridDoubleClick();
    void sbarDoubleClick();

    MonitorContext* FCtx;
    MonitorPairs FPairs;
    // Handed to each frequency request as req.last and replaced by its outcome.
    int FLastSent = 0;
    // True while code moves the slider, so that TrackBar1Change ignores the move.
    bool FTrackFromCode = false;
    FreqDebounce FDebounce;
    bool FBottomShrunk = false;
    // Filled between press and release on the grid header, otherwise empty.
    std::vector<int> FWidthsAtPress;

    QTableWidget* RGrid = nullptr;
    QWidget* SBar = nullptr;
    // State caption, state, fault caption and fault name, in this order.
    QLabel* FSBarPanels[4]{};
    QWidget* Panel1 = nullptr;
    QWidget* FHzLine = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Ed_Hz = nullptr;
    QPushButton* But_Hz = nullptr;
    QSlider* TrackBar1 = nullptr;
    QTimer Timer1;
    QMenu* PMenu = nullptr;
    QAction* FN[8]{}; // N1..N7
};
