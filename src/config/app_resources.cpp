#include "config/app_resources.h"

#include <QtGlobal>

// Outside any namespace: the registration function it names is global.
void InitResources() {
    // The pictures live in a static library, which registers nothing by itself.
    Q_INIT_RESOURCE(resources);
}
