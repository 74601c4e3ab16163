// The helper library's exports are added family by family.
