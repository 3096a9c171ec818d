#include "shell/fra_main.h"
#include "shell/main.h"
#include "support/frame_host.h"
#include "support/gui_fixture.h"
#include "views/fra_env_rec.h"
#include "views/fra_status.h"
#include "widgets/fonts.h"
#include "widgets/space_wrap_label.h"
#include "widgets/sys_tree_view.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The part of w that its parents leave on screen, in w's coordinates; of a
// scroll area's page only what lies beyond the sides counts as cut.
QRect shownPart(const QWidget* w) {
    QRect r = w->rect(); // in c's coordinates
    const QWidget* c = w;
    while (!c->isWindow()) {
        const QWidget* p = c->parentWidget();
        r.translate(c->pos());
        // A page scrolls up and down into view; sideways it must fit.
        auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && p == area->viewport()) {
            r.setLeft(std::max(r.left(), 0));
            r.setRight(std::min(r.right(), p->width() - 1));
            c = p;
            break;
        }
        r &= p->rect();
        c = p;
    }
    return r.translated(-w->mapTo(c, QPoint()));
}

QString nameOf(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()),
                                       w->objectName().isEmpty() ? w->parentWidget()->objectName() + "/…"
                                                                 : w->objectName());
}

// What of a control's text does not fit where it is drawn, or "".
QString misfit(const QWidget* w) {
    if (shownPart(w) != w->rect())
        return QStringLiteral("cut by its parent: shows %1 of %2")
            .arg(QString::number(shownPart(w).width()), QString::number(w->width()));
    if (auto* area = qobject_cast<const QScrollArea*>(w); area && area->widgetResizable() && area->widget()) {
        // Once the page scrolls, its bar takes room beside it: the page must
        // still fit what is left, or the bar covers its right edge.
        const int room =
            area->width() - 2 * area->frameWidth() - area->verticalScrollBar()->sizeHint().width();
        const int need = area->widget()->minimumSizeHint().width();
        return need > room ? QStringLiteral("page needs %1 beside its scroll bar, has %2").arg(need).arg(room)
                           : QString();
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || Qt::mightBeRichText(l->text()))
            return {};
        const QFontMetrics fm(l->font());
        const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        // A label that breaks its text at spaces itself is measured by the
        // lines it paints.
        const auto* spaced = qobject_cast<const TSpaceWrapLabel*>(l);
        const QRect need =
            spaced ? fm.boundingRect(cr, int(l->alignment()), spaced->Lines(cr.width()).join(QLatin1Char('\n')))
                   : fm.boundingRect(cr, int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
        if (need.width() > cr.width() || need.height() > cr.height())
            return QStringLiteral("\"%1\" needs %2×%3 in %4×%5")
                .arg(l->text())
                .arg(need.width())
                .arg(need.height())
                .arg(cr.width())
                .arg(cr.height());
        return {};
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        auto* tb = qobject_cast<const QToolButton*>(w);
        if (b->text().isEmpty() || (tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly))
            return {};
        const QFontMetrics fm(b->font());
        int room = b->width();
        if (qobject_cast<const QRadioButton*>(w)) {
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b).width();
        } else {
            room -= 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        }
        const int need = fm.horizontalAdvance(b->text());
        return need > room ? QStringLiteral("\"%1\" needs %2 in %3").arg(b->text()).arg(need).arg(room)
                           : QString();
    }
    if (qobject_cast<const QAbstractSpinBox*>(w)) {
        auto* e = w->findChild<QLineEdit*>();
        if (!e)
            return {};
        const QFontMetrics fm(e->font());
        const QMargins m = e->textMargins();
        // The edit keeps two pixels each side of its text.
        const int room = e->contentsRect().width() - m.left() - m.right() - 4;
        const int need = fm.horizontalAdvance(e->text());
        return need > room ? QStringLiteral("\"%1\" needs %2 in %3").arg(e->text()).arg(need).arg(room)
                           : QString();
    }
    if (auto* h = qobject_cast<const QHeaderView*>(w)) {
        if (!h->model() || h->orientation() != Qt::Horizontal)
            return {};
        const QFontMetrics fm(h->font());
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
            const int pos = h->sectionViewportPosition(i), size = h->sectionSize(i);
            if (pos < 0 || pos + size > h->viewport()->width())
                return QStringLiteral("section \"%1\" at %2…%3 outside 0…%4")
                    .arg(text)
                    .arg(pos)
                    .arg(pos + size)
                    .arg(h->viewport()->width());
            QString lines = text;
            lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            const int need =
                fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, lines).width() + 2 * margin;
            if (need > size)
                return QStringLiteral("section \"%1\" needs %2 in %3").arg(text).arg(need).arg(size);
        }
    }
    return {};
}

// Every shown control of the window whose text does not fit, once the
// layouts and headers have taken the sizes they are waiting to take.
QStringList misfits(const QWidget* window) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QStringList found;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        const QString why = misfit(w);
        if (!why.isEmpty())
            found.append(nameOf(w) + QStringLiteral(": ") + why);
    }
    return found;
}

} // namespace

// Every function view in the module frame at the client size of a
// maximised window on the plant's screens (1366 × 768 and 1280 × 1024, less
// a 40-pixel taskbar and the caption) and at the main window's minimum
// size, in the face a Chinese Windows gives programs and in this system's:
// each label, button,
// radio button, date picker and table header shows its whole text.
class tst_screen_fit : public QObject {
    Q_OBJECT
    GuiAppFixture F;
    FrameHost FHost;
    QFont FSystemFont;

private slots:
    void initTestCase() {
        QVERIFY2(F.SetUp(QStringLiteral("merolan_t_screen_fit")), qPrintable(F.Error));
        InstallFontSubstitutions();
        FSystemFont = QApplication::font();
        // A month of readings of two machines every ten minutes, partly out
        // of their limits, so the chart and the periods table are filled.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList rows;
        for (int i = 0; i < 30 * 24 * 6; i += 7)
            for (const char* num : {"B-01", "B-02"})
                rows.append(QStringLiteral("('%1', '%2', %3, %4)")
                                .arg(QLatin1String(num),
                                     now.addSecs(-600 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .arg(i % 50 < 3 ? 38.5 : 28.0)
                                .arg(i % 70 < 2 ? 75.5 : 64.0));
        F.Exec(QStringLiteral("insert into machine_running_rec values ") + rows.join(QLatin1Char(',')));
    }
    void cleanupTestCase() {
        FHost.Close();
        F.TearDown();
    }
    void cleanup() {
        FHost.Close();
        QApplication::setFont(FSystemFont);
    }

    void everyViewFits_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QFont>("face");
        // What a Chinese Windows gives programs (its Latin letters those of
        // Segoe UI), and where it is missing the look-alike the Linux
        // packages install; and this system's own default face.
        QFont::insertSubstitution(QStringLiteral("Microsoft YaHei UI"),
                                  QStringLiteral("WenQuanYi Micro Hei"));
        QFont plant(QStringLiteral("Microsoft YaHei UI"));
        plant.setPointSize(9);
        const std::pair<const char*, QFont> faces[] = {{"plant PC face", plant},
                                                       {"system face", FSystemFont}};
        for (const auto& [faceName, face] : faces) {
            QTest::addRow("1366x768 maximised, %s", faceName) << QSize(1366, 768 - 40 - 31) << face;
            QTest::addRow("1280x1024 maximised, %s", faceName) << QSize(1280, 1024 - 40 - 31) << face;
            QTest::addRow("minimum size, %s", faceName) << MainWindowMinimumSize << face;
        }
    }
    void everyViewFits() {
        QFETCH(QSize, client);
        QFETCH(QFont, face);
        QApplication::setFont(face);
        QVERIFY(FHost.Open(F.Context(), client));
        QCOMPARE(FHost.Window->size(), client);
        // The status view opens first, on the first area.
        auto* status = FHost.View<TfraStatus>("fraStatus");
        QTRY_VERIFY(status->isVisible());
        QStringList bad = misfits(FHost.Window.get());
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("status view:\n") + bad.join(QLatin1Char('\n'))));

        NamedChild<QAbstractButton>(FHost.Frame, "sbtViewEnvRec")->click();
        auto* records = FHost.View<TfraEnvRec>("fraEnvRec");
        QTRY_VERIFY(records->isVisible());
        auto* tree = NamedChild<QTreeWidget>(records, "tvLayouts");
        tree->setCurrentItem(FindNodeByID(tree, 5)); // 车间B
        auto* sensors = NamedChild<QListWidget>(records, "clbMachinesOfArea");
        for (const char* num : {"B-01", "B-02"})
            sensors->findItems(QLatin1String(num), Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
        NamedChild<QAbstractButton>(records, "rbLastMonth")->click();
        auto* periods = NamedChild<QTableView>(records, "sgOutOfLimits");
        QTRY_VERIFY(periods->model()->rowCount() > 0);
        QVERIFY(F.Boxes.isEmpty());
        // Where the screen has the room the tool row keeps its design height.
        if (client.width() >= 1280)
            QCOMPARE(NamedChild<QWidget>(records, "Panel2")->height(), 58);
        bad = misfits(FHost.Window.get());
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("records view:\n") + bad.join(QLatin1Char('\n'))));

        NamedChild<QAbstractButton>(FHost.Frame, "sbtAbsH")->click();
        QTRY_VERIFY(FHost.Window->findChild<QWidget*>(QStringLiteral("fraAbsRH"))->isVisible());
        bad = misfits(FHost.Window.get());
        QVERIFY2(bad.isEmpty(),
                 qPrintable(QStringLiteral("humidity table:\n") + bad.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_screen_fit)
#include "tst_screen_fit.moc"
