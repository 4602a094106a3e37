// The one compiled copy of each settings class's object model (declared extern in the header).
#include "engine/FunctionSettings.h"

#define ZT_INSTANTIATE_OBJECT(Class) template class Object<Class>;
ZT_FUNCTION_SETTINGS_CLASSES(ZT_INSTANTIATE_OBJECT)
#undef ZT_INSTANTIATE_OBJECT
