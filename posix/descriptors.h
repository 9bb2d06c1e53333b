#pragma once

namespace tessark {

// Closes every descriptor numbered `first` or above. Meant for a child between fork and exec, so
// that a program it starts inherits only the descriptors it is handed; it calls only what is safe
// there.
void closeDescriptorsFrom(int first);

}  // namespace tessark
