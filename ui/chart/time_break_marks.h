#pragma once

#include <qcustomplot.h>

namespace norvane {

class ChartAxis;

// The breaks of a time axis as the plot shows them: a pale band over each
// pause with the time it skips written upright inside. Only breaks in view
// are drawn, found by halving, so a year of passes costs no more than two.
class TimeBreakMarks : public QCPLayerable {
    Q_OBJECT
public:
    TimeBreakMarks(QCustomPlot* plot, const ChartAxis& axis);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    QRect clipRect() const override;
    void draw(QCPPainter* painter) override;

private:
    const ChartAxis& axis_;
};

}  // namespace norvane
