#include "pdf_export.h"
