#include "assets/documentwindows.h"

namespace os::assets {

void pickAssets(AssetDocumentHost& host, int sortIndex)
{
    (void)host;
    (void)sortIndex;
}

}  // namespace os::assets
