// The class names the value constructors set, defined once: the writer
// recognises a value of ours by the very pointer its constructor stored,
// and compares the text only for a name set elsewhere.
#pragma once

namespace hessian::class_names {

extern const char kObject[];
extern const char kNull[];
extern const char kRef[];
extern const char kRemote[];
extern const char kLong[];
extern const char kInteger[];
extern const char kBoolean[];
extern const char kDate[];
extern const char kBinary[];
extern const char kDouble[];
extern const char kString[];
extern const char kXml[];
extern const char kList[];
extern const char kMap[];
extern const char kFault[];

}  // namespace hessian::class_names
