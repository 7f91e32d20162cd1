#include "documents/pdf_export.h"
