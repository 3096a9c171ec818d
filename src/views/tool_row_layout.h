#pragma once

#include <QList>
#include <QObject>
#include <QPair>

class QFrame;
class QLabel;
class QWidget;

// Lays out the records view's tool row: the range's radio buttons, the two
// date pickers (each after its label) and the buttons at the right end.
// While they fit in one line the row keeps its design height; where they
// do not, the radio buttons stand in two lines within that height; and
// where even that does not fit, the row grows a second row for the pickers
// and buttons. Nothing is ever squeezed below the size its text needs.
class TToolRowLayout : public QObject {
    Q_OBJECT
public:
    TToolRowLayout(QFrame* row, int designHeight, QList<QWidget*> radios,
                   QList<QPair<QLabel*, QWidget*>> pickers, QList<QWidget*> buttons);

    enum class TArrangement { OneLine, RadiosInTwoLines, TwoRows };
    TArrangement Arrangement() const { return FArrangement; }
    // The narrowest row each arrangement fits in.
    int WidthFor(TArrangement a) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arrange(TArrangement a);

    QFrame* FRow;
    int FDesignHeight;
    QList<QWidget*> FRadios;
    QList<QPair<QLabel*, QWidget*>> FPickers;
    QList<QWidget*> FButtons;
    TArrangement FArrangement = TArrangement::OneLine;
    bool FArranged = false;
};
