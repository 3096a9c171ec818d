/*
 * Shows a machine's latest readings, coloured by alarm state, above editable limits for
 * temperature and relative humidity, and saves the limits for that machine or for all.
 * ShowMachine() fills the dialog through SetMachine() and LoadThresholds(), then runs it. The
 * limits are held twice, as text in four edits and as numbers in FTMin to FRHMax;
 * ThresholdsChanged() carries typed text into the numbers and derives the absolute humidity range.
 * Saving checks both, asks for a signature if the configuration requires one, and hands the
 * request to TThresholdsService; the dialog closes as accepted only once that reports the limits
 * saved.
 */
#include "views/dlg_env_thresholds.h"

#include "base/format.h"
#include "config/app_cfg.h"
#include "plant/env_thresholds.h"
#include "plant/factory_layout.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "plant/machine_state.h"
#include "store/session_holder.h"
#include "store/store_interfaces.h"
#include "store/thresholds_service.h"
#include "users/org_employees.h"
#include "views/dlg_thresholds_signature.h"
#include "views/recent_reasons.h"
#include "widgets/form_helpers.h"
#include "widgets/labeled_edit.h"
#include "widgets/message_box.h"
#include "widgets/speed_button.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>

#include <cmath>

namespace {

// Red and opaque, or transparent with the default colour.
void setAlarmColour(QLabel* label, bool red) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window,
               red ? QColor(255, 0, 0) : QApplication::palette(label).color(QPalette::Window));
    label->setPalette(p);
    // A label does not paint its own background by default, so the palette colour shows only with
    // this on.
    label->setAutoFillBackground(red);
}

} // namespace

TdlgEnvThresholds::TdlgEnvThresholds(const TModuleContext& context, QWidget* parent)
    : QDialog(parent, DialogFrameFlags), FContext(context), FStore(context.ThresholdsStore()) {
    setObjectName(QStringLiteral("dlgEnvThresholds"));
    setWindowTitle(QStringLiteral("机台详情及温湿度报警设置"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    setFixedSize(496, 399);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(24, 10, 448, 126);

    // These labels are placed by hand, without a layout, so the minimum width reserves room for
    // the readings that later replace the short captions.
    auto label = [this](const char* name, const QString& caption, int x, int y) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->setMinimumWidth(200);
        return l;
    };
    lbMachineNum = label("lbMachineNum", QStringLiteral("机台号："), 48, 22);
    lbTemp = label("lbTemp", QStringLiteral("温度："), 48, 50);
    lbRelativeRH = label("lbRelativeRH", QStringLiteral("相对湿度："), 48, 78);
    lbAbsRH = label("lbAbsRH", QStringLiteral("绝对湿度："), 48, 106);

    GroupBox1 = new QGroupBox(QStringLiteral("报警阈值"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(24, 148, 448, 180);

    // Captions: the name left of the minimum, the unit right of the maximum.
    auto edit = [this](const char* name, const QString& caption, bool captionRight, int x, int y) {
        const QRect geometry(x, y, 72, 28);
        auto* e = new TLabeledEdit(GroupBox1, name, caption, geometry, captionRight ? 24 : 120, 24);
        if (captionRight) {
            // QRect::right() is the last column inside the rectangle, hence the + 1. For x = 250
            // and width 72 it is 321, so the unit starts at 325, three pixels clear of the edit.
            e->EditLabel()->move(geometry.right() + 1 + 3, e->EditLabel()->y());
            e->EditLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, Qt::white);
        e->setPalette(p);
        // Texts set by code fire this too: LoadThresholds() has to block it, while
        // sbtRestoreDefaultClick() relies on it.
        connect(e, &QLineEdit::textChanged, this, &TdlgEnvThresholds::ThresholdsChanged);
        return e;
    };
    // ThresholdsChanged() reads all four edits, so none may be given a text before the last of
    // them is made.
    leTRangeMin = edit("leTRangeMin", QStringLiteral("温度正常值范围"), false, 140, 32);
    Label1 = new QLabel(QStringLiteral("℃~"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(216, 36);
    leTRangeMax = edit("leTRangeMax", QStringLiteral("℃"), true, 250, 32);
    leRHMin = edit("leRHMin", QStringLiteral("湿度正常值范围"), false, 140, 72);
    Label2 = new QLabel(QStringLiteral("%~"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(216, 76);
    leRHMax = edit("leRHMax", QStringLiteral("%"), true, 250, 72);

    lbAbsRHRange = new QLabel(QStringLiteral("绝对湿度正常值范围："), GroupBox1);
    lbAbsRHRange->setObjectName(QStringLiteral("lbAbsRHRange"));
    lbAbsRHRange->setGeometry(16, 124, 320, 28);

    sbtRestoreDefault = new TSpeedButton(GroupBox1);
    sbtRestoreDefault->setObjectName(QStringLiteral("sbtRestoreDefault"));
    sbtRestoreDefault->setText(QStringLiteral("恢复默认值"));
    sbtRestoreDefault->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sbtRestoreDefault->setIconSize(QSize(32, 32));
    sbtRestoreDefault->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    sbtRestoreDefault->setAutoRaise(true);
    sbtRestoreDefault->setGeometry(340, 28, 96, 72);
    connect(sbtRestoreDefault, &QToolButton::clicked, this, &TdlgEnvThresholds::sbtRestoreDefaultClick);

    auto button = [this](const char* name, const QString& caption, int x, int w) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false); // Enter in an edit must not save
        b->setGeometry(x, 348, w, 34);
        return b;
    };
    btnSetCurMachine = button("btnSetCurMachine", QStringLiteral("设置当前机台"), 24, 140);
    btnSetAllMachines = button("btnSetAllMachines", QStringLiteral("设置所有机台"), 176, 140);
    btnClose = button("btnClose", QStringLiteral("关闭"), 372, 100);
    connect(btnSetCurMachine, &QPushButton::clicked, this, &TdlgEnvThresholds::btnSetCurMachineClick);
    connect(btnSetAllMachines, &QPushButton::clicked, this, &TdlgEnvThresholds::btnSetAllMachinesClick);
    connect(btnClose, &QPushButton::clicked, this, &TdlgEnvThresholds::btnCloseClick);
}

// Answers Accepted after a successful save and Rejected when the dialog is closed without one.
int TdlgEnvThresholds::ShowMachine(TMachineArea* machine) {
    SetMachine(machine);
    return exec();
}

// The machine must not be null. Only the pointer is kept, and saving reads its title again, so it
// has to live as long as the dialog is in use.
void TdlgEnvThresholds::SetMachine(TMachineArea* machine) {
    FMachine = machine;
    LoadThresholds();
    lbMachineNum->setText(Fmt(QStringLiteral("机台号：%s"), FMachine->FTitle));
    const TMStatus* s = FMachine->FStatus.get();
    if (!s)
        return; // the value labels keep their captions
    const TMachineState state = MachineState(*s);
    // Without readings the temperature label alone tells the state, and the two humidity labels
    // are emptied so that they show no figures beside it.
    if (state != TMachineState::Readings) {
        // A missing sensor is shown as an alarm, a failure as information.
        setAlarmColour(lbTemp, state == TMachineState::NoSensor);
        lbTemp->setText(state == TMachineState::CommFailure     ? QStringLiteral("温度：<通信故障>")
                        : state == TMachineState::SensorFailure ? QStringLiteral("温度：<传感器故障>")
                                                                : QStringLiteral("温度：<未安装传感器>"));
        lbRelativeRH->clear();
        lbAbsRH->clear();
    } else {
        // NaN marks a single value as missing even though the machine has readings. It is tested
        // first and shown red whatever the alert flag says; for a real number, any flag other than
        // 0 makes it red.
        const auto value = [](QLabel* l, double v, qint32 alert, const QString& missing, const QString& fmt) {
            if (std::isnan(v)) {
                setAlarmColour(l, true);
                l->setText(missing);
            } else {
                l->setText(Fmt(fmt, v));
                setAlarmColour(l, alert != 0);
            }
        };
        value(lbTemp, s->Temperature, s->AlertT, QStringLiteral("温度：(无)"),
              QStringLiteral("温度：%4.1f℃"));
        value(lbRelativeRH, s->RH, s->AlertRH, QStringLiteral("相对湿度：(无)"),
              QStringLiteral("相对湿度：%4.1f%%"));
        value(lbAbsRH, s->AbsH, s->AlertAbsH, QStringLiteral("绝对湿度：(无)"),
              QStringLiteral("绝对湿度：%4.1fg/m³"));
    }
}

void TdlgEnvThresholds::LoadThresholds() {
    // Each setText() below would otherwise run ThresholdsChanged(), which reads all four edits
    // while some still hold the previous machine's text. Loading 20 to 30 over edits showing 18 to
    // 28, the new minimum would pull 28 back into FTMax, and the next line would then display 28.
    FLoading = true;
    struct LoadingEnd {
        bool& flag;
        // Runs on every way out, so a Read() that throws does not leave the flag set, which would
        // make later typing go unnoticed.
        ~LoadingEnd() { flag = false; }
    } loadingEnd{FLoading};

    const TEnvThresholds t = FStore.Read(FMachine->FTitle);
    FTMin = t.Limits.TempMin;
    FTMax = t.Limits.TempMax;
    FRHMin = t.Limits.RHMin;
    FRHMax = t.Limits.RHMax;
    FAbsHMin = t.AbsHMin;
    FAbsHMax = t.AbsHMax;

    // The edits show one decimal while the numbers keep what was read. A stored 20.26 appears as
    // 20.3 and stays 20.26 until any of the four edits changes, as that parses all the texts
    // again.
    leTRangeMin->setText(Fmt(QStringLiteral("%.1f"), FTMin));
    leTRangeMax->setText(Fmt(QStringLiteral("%.1f"), FTMax));
    leRHMin->setText(Fmt(QStringLiteral("%.1f"), FRHMin));
    leRHMax->setText(Fmt(QStringLiteral("%.1f"), FRHMax));
    showAbsHRange(FAbsHMin, FAbsHMax);
}

// Changes the label alone and leaves FAbsHMin and FAbsHMax as they are, so the label can show a
// range other than the one to be saved.
void TdlgEnvThresholds::showAbsHRange(double min, double max) {
    lbAbsRHRange->setText(Fmt(QStringLiteral("绝对湿度正常值范围：%.1f～%.1f g/m³"), min, max));
}

void TdlgEnvThresholds::ThresholdsChanged() {
    if (FLoading)
        return;
    // A text that is not a number keeps the last value; saving refuses it anyway.
    TryStrToFloat(leTRangeMin->text().trimmed(), FTMin);
    TryStrToFloat(leTRangeMax->text().trimmed(), FTMax);
    TryStrToFloat(leRHMin->text().trimmed(), FRHMin);
    TryStrToFloat(leRHMax->text().trimmed(), FRHMax);
    // Absolute humidity rises with both temperature and relative humidity, so the two minimums
    // together give the lower end and the two maximums the upper.
    FAbsHMin = RoundTenths(RHToAbsH(FTMin, FRHMin));
    FAbsHMax = RoundTenths(RHToAbsH(FTMax, FRHMax));
    showAbsHRange(FAbsHMin, FAbsHMax);
}

// Only tests the text; the parsed number is dropped, because ThresholdsChanged() has already
// stored it using the same trimming and parser.
bool TdlgEnvThresholds::CheckEdit(TLabeledEdit* edit) {
    double v;
    if (TryStrToFloat(edit->text().trimmed(), v))
        return true;
    MessageBox::ShowError(QStringLiteral("阈值填写错误"), this);
    edit->selectAll();
    edit->setFocus();
    return false;
}

bool TdlgEnvThresholds::CheckThresholds() {
    // Texts come before numbers: a text that does not parse leaves an older number in its member,
    // and CheckEnvLimits() would judge that instead. The && stops at the first bad edit, so one
    // message appears and the focus stays there.
    if (!(CheckEdit(leTRangeMin) && CheckEdit(leTRangeMax) && CheckEdit(leRHMin) && CheckEdit(leRHMax)))
        return false;
    // Numbers that no machine can be meant to have (a minimum not below its
    // maximum, a limit the sensor never reports) would judge it always in
    // alarm, or never.
    const TLimitsFault fault = CheckEnvLimits({FTMin, FTMax, FRHMin, FRHMax});
    if (fault.Message.isEmpty())
        return true;
    // Must keep the order of the values given to CheckEnvLimits(), since fault.Field indexes it: 0
    // is the minimum temperature, 2 the minimum humidity.
    TLabeledEdit* const edits[] = {leTRangeMin, leTRangeMax, leRHMin, leRHMax};
    MessageBox::ShowError(fault.Message, this);
    edits[fault.Field]->selectAll();
    edits[fault.Field]->setFocus();
    return false;
}

// Serves both save buttons. A failed check, a cancelled signature, a refusal or an exception
// returns early and leaves the dialog open with the typed limits; only a completed save reaches
// done().
void TdlgEnvThresholds::saveThresholds(bool allMachines) {
    if (!CheckThresholds())
        return;
    try {
        const TUserSession* session = FContext.CurrentSession().Current();
        // A session may be absent or have no employee. The login is then empty, and without a
        // session the client ID comes from the database object instead.
        const QString login = session && session->Employee ? session->Employee->login_id : QString();
        const QString name = session ? session->StartEntry().Operator : QString();
        const QString client = session ? session->ClientID : FContext.AppDatabase().ClientID();
        TThresholdsSave request{FMachine->FTitle, allMachines,
                                TEnvThresholds{{FTMin, FTMax, FRHMin, FRHMax}, FAbsHMin, FAbsHMax}, QString()};
        // Stays empty when the configuration asks for no signature; the request then goes to the
        // service with an empty reason.
        std::optional<TSignature> signature;
        TGlobalConfig& config = FContext.Configuration();
        if (ThresholdsSignatureRequired(config)) {
            TdlgThresholdsSignature prompt(request.Machine, allMachines, name, TRecentReasons::Load(login),
                                           config.GetCardReaderName(), this);
            if (prompt.exec() != QDialog::Accepted)
                return; // nothing asked, nothing written
            request.Reason = prompt.Reason();
            signature = prompt.Signature();
        }
        const TThresholdsService service(FStore, FContext.EmployeeStore(), login, name, client);
        const TThresholdsSaveOutcome outcome = service.Save(request, signature);
        // A refusal comes back as an outcome with its text, whereas an error is thrown and ends in
        // the handler below.
        if (!outcome.Saved) {
            MessageBox::ShowError(outcome.Refusal, this);
            return;
        }
        // Remembered only after the save went through, and only when the prompt was shown, as
        // there is no reason otherwise.
        if (signature)
            TRecentReasons::Add(login, request.Reason);
    } catch (const std::exception& e) {
        ShowException(e, this); // the dialog stays open
        return;
    }
    done(QDialog::Accepted);
}

void TdlgEnvThresholds::btnSetCurMachineClick() {
    saveThresholds(false);
}

void TdlgEnvThresholds::btnSetAllMachinesClick() {
    saveThresholds(true);
}

// Stores nothing by itself; a save button still has to be pressed. Each setText() that changes an
// edit runs ThresholdsChanged(), which updates the numbers and rewrites the range label, so the
// default range has to be shown after all four.
void TdlgEnvThresholds::sbtRestoreDefaultClick() {
    leTRangeMin->setText(Fmt(QStringLiteral("%.1f"), DefaultTMin));
    leTRangeMax->setText(Fmt(QStringLiteral("%.1f"), DefaultTMax));
    leRHMin->setText(Fmt(QStringLiteral("%.1f"), DefaultRHMin));
    leRHMax->setText(Fmt(QStringLiteral("%.1f"), DefaultRHMax));
    // The label shows the stored defaults; the values to save stay as computed.
    showAbsHRange(DefaultAbsHMin, DefaultAbsHMax);
}

void TdlgEnvThresholds::btnCloseClick() {
    done(QDialog::Rejected);
}
