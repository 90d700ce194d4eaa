#include "assets/documentwindows.h"

namespace os::assets {

void showDocumentInfo(QWidget* parent, int kind, std::int64_t number)
{
    (void)parent;
    (void)kind;
    (void)number;
}

}  // namespace os::assets
