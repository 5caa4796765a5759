#include "CountingBar.h"

#include <QScrollBar>
#include <algorithm>

void makeCountingBar(QScrollBar* bar)
{
    bar->setInvertedAppearance(true); // the handle sits at the bottom for the minimum
    bar->setInvertedControls(true);   // the Up key and the wheel step like the upper arrow
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar](int action) {
        // The position already holds the step the bar would take; take it the other way.
        const int now = bar->value();
        int step = 0;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            step = -bar->singleStep();
            break;
        case QAbstractSlider::SliderSingleStepSub:
            step = bar->singleStep();
            break;
        case QAbstractSlider::SliderPageStepAdd:
            step = -bar->pageStep();
            break;
        case QAbstractSlider::SliderPageStepSub:
            step = bar->pageStep();
            break;
        case QAbstractSlider::SliderMove:
            if (bar->isSliderDown())
                return; // dragging the handle already follows the inverted look
            step = now - bar->sliderPosition(); // the wheel
            break;
        default:
            return;
        }
        bar->setSliderPosition(std::clamp(now + step, bar->minimum(), bar->maximum()));
    });
}
