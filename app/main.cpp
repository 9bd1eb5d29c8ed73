#include "app/app.h"
#include "platform/console.h"

int main() {
    con_use_terminal();
    return app_main();
}
