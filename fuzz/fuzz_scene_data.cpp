// Scene data files: any text is loaded or refused with a DataError, and every
// reader on whatever it finds does the same.
#include <string>

#include "FuzzTarget.h"
#include "platform/core/Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orb;
  try {
    const DataObject d = ParseData(fuzz::Text(data, size), "fuzz.json");
    // Every reader on the fields the seeds use, whatever their type.
    for (const char* key : {"a", "b", "count", "speed", "name", "tint", "at", "list", "inner", "sprite"}) {
      try { (void)d.Int(key, Between(-5, 5)); } catch (const DataError&) {}
      try { (void)d.Float(key, Above(0)); } catch (const DataError&) {}
      try { (void)d.String(key); } catch (const DataError&) {}
      try { (void)d.Bool(key); } catch (const DataError&) {}
      try { (void)d.ColorValue(key); } catch (const DataError&) {}
      try { (void)d.Vec2(key); } catch (const DataError&) {}
      try { (void)d.Ints(key); } catch (const DataError&) {}
      try { (void)d.Floats(key); } catch (const DataError&) {}
      try { (void)d.Strings(key); } catch (const DataError&) {}
      try { (void)d.Colors(key); } catch (const DataError&) {}
      try { (void)d.Sprite(key); } catch (const DataError&) {}
      try {
        for (const DataObject& o : d.Objects(key)) (void)o.IntOr("a", 0);
      } catch (const DataError&) {}
      try { d.Object(key).Finish(); } catch (const DataError&) {}
    }
    d.Finish();
  } catch (const DataError&) {
  }
  return 0;
}
