// Painting the whole form.
#pragma once

#include "model/form.h"

void paint_form(const Form& form);
