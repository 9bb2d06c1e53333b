// CONTROL: must fail the Apple-target check. A call, without an @available guard, to an API
// introduced after the deployment target (macOS 15.0).
#import <Foundation/Foundation.h>

API_AVAILABLE(macos(26.0)) void tessarkControlIntroducedInMacos26(void);

void tessarkControlCallsTheNewerApi() { tessarkControlIntroducedInMacos26(); }
