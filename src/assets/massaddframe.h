#pragma once

#include <QVariant>

class QWidget;

namespace os::assets {

class TFrameOS;

// The asset filter bar as the mass-add window uses it. Kept in its own unit:
// the bar's statement-builder declarations and the mass-add core's database
// functions cannot meet in one source file.

// The chosen key of each box; invalid where the box has no choice.
struct FrameChoices {
    QVariant ojid, lokacijaid, amg, amgpid, grupaid, podgrupa, zapid;
};

// A vertical filter bar with its lists open.
TFrameOS* newFilterFrame(QWidget* parent);
QWidget* frameWidget(TFrameOS* frame);
void closeFrameLists(TFrameOS* frame);
FrameChoices frameChoices(const TFrameOS* frame);

}  // namespace os::assets
