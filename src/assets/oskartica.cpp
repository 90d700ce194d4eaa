#include "assets/documentwindows.h"

namespace os::assets {

QWidget* openCardWindow(QWidget* owner, db::Dataset* list, QAction* command)
{
    (void)owner;
    (void)list;
    (void)command;
    return nullptr;
}

}  // namespace os::assets
