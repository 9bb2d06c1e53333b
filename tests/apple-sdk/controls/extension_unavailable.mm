// CONTROL: must fail the Apple-target check. A call, from the app extension's code, to an API
// that app extensions may not use.
#import <Foundation/Foundation.h>

void tessarkControlNotForExtensions(void) NS_EXTENSION_UNAVAILABLE("not for app extensions");

void tessarkControlCallsTheApi() { tessarkControlNotForExtensions(); }
