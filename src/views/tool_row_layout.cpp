/*
 * Fits a tool row of radio buttons, label and picker pairs and buttons to its width by rebuilding
 * the row's layout in one of three arrangements. The constructor pins minimum widths, starts with
 * one line and then filters the row's events. From there a Resize compares the row's width with
 * what WidthFor computes, and calls Arrange only when the choice changes. WidthFor predicts the
 * space that Arrange's layouts take, so a change to spacing or columns in one has to be matched in
 * the other.
 */
#include "views/tool_row_layout.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int Margin = 8;    // left and right of the row
constexpr int Spacing = 6;   // between neighbours
constexpr int GroupGap = 12; // between the radio buttons, the pickers and the buttons

int widthOf(const QWidget* w) {
    return std::max(w->minimumWidth(), w->sizeHint().width());
}
} // namespace

TToolRowLayout::TToolRowLayout(QFrame* row, int designHeight, QList<QWidget*> radios,
                               QList<QPair<QLabel*, QWidget*>> pickers, QList<QWidget*> buttons)
    : QObject(row), FRow(row), FDesignHeight(designHeight), FRadios(std::move(radios)),
      FPickers(std::move(pickers)), FButtons(std::move(buttons)) {
    // Texts are never cut: a narrow row rearranges instead.
    for (QWidget* w : FRadios)
        w->setMinimumWidth(w->sizeHint().width());
    for (const auto& [label, picker] : FPickers) {
        label->setMinimumWidth(label->sizeHint().width());
        picker->setMinimumWidth(picker->sizeHint().width());
    }
    FRow->setMinimumWidth(WidthFor(TArrangement::TwoRows));
    Arrange(TArrangement::OneLine);
    FRow->installEventFilter(this);
}

int TToolRowLayout::WidthFor(TArrangement a) const {
    const auto sum = [](const QList<QWidget*>& ws) {
        int w = 0;
        for (const QWidget* x : ws)
            w += widthOf(x);
        // n widgets have n - 1 gaps; the max keeps an empty list at 0 instead of -6.
        return w + Spacing * std::max<int>(0, int(ws.size()) - 1);
    };
    const int radiosOneLine = sum(FRadios);
    // Rounded up, so the upper line takes the odd button: five radios give three columns, with 0
    // to 2 above 3 and 4.
    const int columns = int(FRadios.size() + 1) / 2;
    int radiosTwoLines = Spacing * std::max(0, columns - 1);
    for (int c = 0; c < columns; ++c) {
        int w = widthOf(FRadios[c]);
        if (c + columns < FRadios.size())
            w = std::max(w, widthOf(FRadios[c + columns]));
        radiosTwoLines += w;
    }
    int labels = 0, pickers = 0;
    for (const auto& [label, picker] : FPickers) {
        labels = std::max(labels, widthOf(label));
        pickers = std::max(pickers, widthOf(picker));
    }
    const int pickersStacked = labels + Spacing + pickers;
    const int buttons = sum(FButtons);
    const int frame = 2 * FRow->frameWidth() + 2 * Margin;
    switch (a) {
    case TArrangement::OneLine:
        return frame + radiosOneLine + GroupGap + pickersStacked + GroupGap + buttons;
    case TArrangement::RadiosInTwoLines:
        return frame + radiosTwoLines + GroupGap + pickersStacked + GroupGap + buttons;
    case TArrangement::TwoRows:
        break;
    }
    // The rows share the width, so the wider one decides: radios of 300 against pickers of 200, a
    // gap of 12 and buttons of 150 give 362 plus the frame.
    return frame + std::max(radiosOneLine, pickersStacked + GroupGap + buttons);
}

bool TToolRowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FRow && event->type() == QEvent::Resize) {
        const int w = FRow->width();
        const TArrangement a = w >= WidthFor(TArrangement::OneLine) ? TArrangement::OneLine
                               : w >= WidthFor(TArrangement::RadiosInTwoLines)
                                   ? TArrangement::RadiosInTwoLines
                                   : TArrangement::TwoRows;
        if (a != FArrangement)
            Arrange(a);
    }
    return QObject::eventFilter(watched, event);
}

void TToolRowLayout::Arrange(TArrangement a) {
    // Recorded before the height changes below: setFixedHeight can resize the row and re-enter
    // eventFilter, which then finds this arrangement current and does not start another.
    FArrangement = a;
    // A widget holds one layout at a time, so the old one has to go before the new one is
    // installed on the row.
    delete FRow->layout(); // the widgets stay; only where they stand changes

    auto* radios = new QGridLayout;
    radios->setHorizontalSpacing(Spacing);
    radios->setVerticalSpacing(2);
    const int columns =
        a == TArrangement::RadiosInTwoLines ? int(FRadios.size() + 1) / 2 : int(FRadios.size());
    // With no radios columns is 0, but the loop body and its division are then not reached.
    for (int i = 0; i < FRadios.size(); ++i)
        radios->addWidget(FRadios[i], i / columns, i % columns);

    auto* pickers = new QGridLayout;
    pickers->setHorizontalSpacing(Spacing);
    pickers->setVerticalSpacing(1);
    for (int i = 0; i < FPickers.size(); ++i) {
        pickers->addWidget(FPickers[i].first, i, 0);
        pickers->addWidget(FPickers[i].second, i, 1);
    }

    auto* tools = new QHBoxLayout;
    tools->setSpacing(Spacing);
    tools->addLayout(pickers);
    tools->addStretch(1);
    for (QWidget* b : FButtons)
        tools->addWidget(b);

    if (a == TArrangement::TwoRows) {
        auto* rows = new QVBoxLayout(FRow);
        rows->setContentsMargins(Margin, 4, Margin, 2);
        rows->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->addLayout(radios);
        first->addStretch(1);
        rows->addLayout(first);
        rows->addLayout(tools);
        // Only this arrangement grows the row: a design height of 40 and radios 18 high give 64.
        const int radioHeight = FRadios.isEmpty() ? 0 : FRadios.front()->sizeHint().height();
        FRow->setFixedHeight(FDesignHeight + radioHeight + 6);
        return;
    }
    auto* line = new QHBoxLayout(FRow);
    line->setContentsMargins(Margin, 0, Margin, 0);
    line->setSpacing(GroupGap);
    line->addLayout(radios);
    // The stretch hands the spare width to the tools, whose own stretch pushes the buttons to the
    // right end.
    line->addLayout(tools, 1);
    FRow->setFixedHeight(FDesignHeight);
}
