#include "kf/product_icon.h"

// A resource of a static library is linked in only when named; its initializer lives outside
// any namespace.
static void InitProductIcon() {
    Q_INIT_RESOURCE(product_icon);
}

namespace kf {

QIcon ProductIcon() {
    static const bool initialised = (InitProductIcon(), true);
    (void)initialised;
    return QIcon(QStringLiteral(":/kf/keyfarer.png"));
}

}  // namespace kf
