#include "assets/documentwindows.h"

namespace os::assets {

void openMassAdd(AssetDocumentHost& host)
{
    (void)host;
}

}  // namespace os::assets
