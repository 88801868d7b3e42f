#include "kf/keyfarer.h"

#include <QApplication>

#include "kf/application_title.h"
#include "kf/product_icon.h"
#include "kf/unit1.h"
#include "kf/unit2.h"

namespace kf {

int RunKeyfarer() {
    SetApplicationTitle("Morvale Keyfarer 1.0");
    QApplication::setWindowIcon(ProductIcon());
    InstallEngineHooks();
    Tdmod dmod;
    TForm1 form(dmod);
    if (!form.FormCreate()) return 0;
    QObject::connect(&form, &QDialog::finished, qApp, &QCoreApplication::quit);
    form.show();
    return QApplication::exec();
}

}  // namespace kf
