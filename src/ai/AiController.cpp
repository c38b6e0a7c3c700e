// The brain is compiled inline wherever it is used (see AiControllerImpl.h).
// This unit builds it once on its own, so the AI library checks that its
// header stands alone and every rule compiles with nothing else included.
#include "ai/AiController.h"
