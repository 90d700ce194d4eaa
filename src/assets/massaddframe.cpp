/*
 * Wraps the asset filter bar for the mass-add window: it builds a vertical bar with its lists
 * open, hands it out as a plain widget, closes its lists, and reads each box's current key into
 * FrameChoices.
 */
#include "assets/massaddframe.h"

#include <QComboBox>

#include "assets/frameos.h"

namespace os::assets {

TFrameOS* newFilterFrame(QWidget* parent)
{
    auto* frame = new TFrameOS(parent);
    frame->setOrientation(Qt::Vertical);
    frame->openLists();
    return frame;
}

QWidget* frameWidget(TFrameOS* frame)
{
    return frame;
}

void closeFrameLists(TFrameOS* frame)
{
    frame->closeLists();
}

FrameChoices frameChoices(const TFrameOS* frame)
{
    return {frame->cobOrgJed->currentData(), frame->cobLokacija->currentData(), frame->cobAMG->currentData(),
            frame->cobAMGP->currentData(),   frame->cobGrupa->currentData(),    frame->cobPodgrupa->currentData(),
            frame->cobOdgovLice->currentData()};
}

}  // namespace os::assets
